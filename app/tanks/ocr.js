// Text recognition of scanned pages and photos for the document reader: the picture is deskewed,
// scaled, greyed, thresholded and contrast-stretched, recognised in two passes (the second a plain
// black-and-white copy, to cross-check every number), turned when it lies sideways or its
// first pass finds few numbers, and read again with the background flattened when the page reads
// poorly. The recognition runs in one worker made in memory from the page's packed blocks; the
// core merges the passes into lines and rates the result.
(function () {
  "use strict";
  var startLimitMs = 60000;   // how long a worker start may take before it is given up
  var worker = null, starting = null;
  var onProgress = null;   // the progress callback of the recognition in course
  var steps = [];          // the steps of the last reading and their milliseconds (the benchmark's)

  function now() { return performance.now(); }
  function took(step, t0) { steps.push({ step: step, ms: Math.round(now() - t0) }); }

  function lib() { return window.zfImportLib; }
  function own(text) { var e = new Error(text); e.zfOwn = true; return e; }

  // The worker: created on first use and kept; a failed start is forgotten so the next use tries
  // again. A start that neither succeeds nor fails ends after the time limit with a message.
  function startWorker() {
    if (worker) return Promise.resolve(worker);
    if (starting) return starting;
    var settled = false, url = null;
    starting = new Promise(function (resolve, reject) {
      var timer = setTimeout(function () {
        if (settled) return;
        settled = true;
        reject(own("The text recognition did not start on this device. Close other programs and try again, or use a PDF with a text layer, a workbook or a CSV."));
      }, startLimitMs);
      var fail = function () {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        reject(own("The text recognition could not be started on this device. Try again, or use a PDF with a text layer, a workbook or a CSV."));
      };
      try {
        lib().load("tess");
        url = URL.createObjectURL(new Blob([dataAnswer(), lib().text("core") + "\n;\n" + lib().text("tessw")], { type: "application/javascript" }));
        window.Tesseract.createWorker("eng", 1, {
          workerPath: url, corePath: "zf-inline.js", langPath: "zf-inline", workerBlobURL: false, cacheMethod: "none", gzip: true,
          logger: function (m) { if (onProgress && m && m.status === "recognizing text") onProgress(m.progress || 0); },
          errorHandler: function () {}
        }).then(function (w) {
          return w.setParameters({ tessedit_pageseg_mode: "6", preserve_interword_spaces: "1" }).then(function () { return w; });
        }).then(function (w) {
          if (settled) { w.terminate(); return; }
          settled = true;
          clearTimeout(timer);
          resolve(w);
        }, fail);
      } catch (e) {
        settled = true;
        clearTimeout(timer);
        reject(e && e.zfOwn ? e : own("The text recognition could not be started on this device. Try again, or use a PDF with a text layer, a workbook or a CSV."));
      }
    }).then(function (w) { worker = w; starting = null; return w; }, function (e) { starting = null; if (url) URL.revokeObjectURL(url); throw e; });
    return starting;
  }

  // The start of the worker's script: its requests answered in memory — the trained data from
  // the packed block, every other request refused — so that the worker reaches nothing outside.
  function dataAnswer() {
    var el = document.getElementById("zflib-eng");
    if (!el) throw own("Import pack missing (eng).");
    return "self.__zfEng=" + JSON.stringify(el.textContent.replace(/\s+/g, "")) + ";\n" +
      "self.fetch=function(url){if(String(url).indexOf('eng.traineddata')<0)return Promise.reject(new Error('no request: '+url));" +
      "var b=atob(self.__zfEng),a=new Uint8Array(b.length);for(var i=0;i<b.length;i++)a[i]=b.charCodeAt(i);" +
      "return Promise.resolve(new Response(a,{status:200}));};\n";
  }

  // ---- Canvases
  function canvas(w, h) { var c = document.createElement("canvas"); c.width = Math.max(1, Math.round(w)); c.height = Math.max(1, Math.round(h)); return c; }
  function ctx(c) { return c.getContext("2d", { willReadFrequently: true }); }
  function scaled(src, f) {
    var c = canvas(src.width * f, src.height * f), g = ctx(c);
    g.imageSmoothingEnabled = true; g.imageSmoothingQuality = "high";
    g.drawImage(src, 0, 0, c.width, c.height);
    return c;
  }
  // Turned by `deg` about the centre on a white canvas big enough for the turned image.
  function turned(src, deg) {
    var a = deg * Math.PI / 180, cos = Math.abs(Math.cos(a)), sin = Math.abs(Math.sin(a));
    var quarter = Math.abs(deg % 180) === 90;
    var w = quarter ? src.height : src.width * cos + src.height * sin, h = quarter ? src.width : src.width * sin + src.height * cos;
    if (Math.abs(deg) < 10) { w = src.width; h = src.height; }
    var c = canvas(w, h), g = ctx(c);
    g.fillStyle = "#fff"; g.fillRect(0, 0, c.width, c.height);
    g.translate(c.width / 2, c.height / 2); g.rotate(a);
    g.drawImage(src, -src.width / 2, -src.height / 2);
    return c;
  }
  function pixels(c) { return ctx(c).getImageData(0, 0, c.width, c.height); }

  // Sideways: the marks of ink (characters, or parts of them) found on a copy of at most 1400 px,
  // and for each the direction of its nearest neighbour. In lines of text, and in the numbers of a
  // table, the nearest mark is the next character beside it; on a page lying sideways it is above
  // or below. The page is sideways when clearly more neighbours lie above or below than beside.
  function sideways(src) { return isSideways(inkNeighbours(src)); }
  function isSideways(r) { return r.marks >= 50 && r.above > 2 * r.beside; }
  function inkNeighbours(src) {
    var f = Math.min(1, 1400 / Math.max(src.width, src.height)), c = scaled(src, f), d = pixels(c).data;
    var w = c.width, h = c.height, n = w * h, grey = new Uint8ClampedArray(n), hist = new Float64Array(256);
    for (var i = 0; i < n; i++) { var v = Math.floor(0.3 * d[4 * i] + 0.59 * d[4 * i + 1] + 0.11 * d[4 * i + 2]); grey[i] = v; hist[v]++; }
    var cut = otsu(hist, n), label = new Int32Array(n), stack = new Int32Array(n), marks = [];
    for (var p = 0; p < n; p++) {
      if (label[p] || grey[p] >= cut) continue;
      var top = 0, x0 = w, x1 = -1, y0 = h, y1 = -1, count = 0;
      label[p] = marks.length + 1; stack[top++] = p;
      while (top) {
        var q = stack[--top], x = q % w, y = (q - x) / w;
        count++;
        if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y;
        var around = [x > 0 ? q - 1 : -1, x < w - 1 ? q + 1 : -1, y > 0 ? q - w : -1, y < h - 1 ? q + w : -1];
        for (var k = 0; k < 4; k++) {
          var r = around[k];
          if (r >= 0 && !label[r] && grey[r] < cut) { label[r] = label[p]; stack[top++] = r; }
        }
      }
      var bw = x1 - x0 + 1, bh = y1 - y0 + 1;
      marks.push(count >= 4 && bw <= 40 && bh <= 40 ? { x: (x0 + x1) / 2, y: (y0 + y1) / 2 } : null);
    }
    var pts = marks.filter(Boolean), cell = 24, grid = {};
    pts.forEach(function (m) { var key = Math.floor(m.x / cell) + "," + Math.floor(m.y / cell); (grid[key] = grid[key] || []).push(m); });
    var beside = 0, above = 0;
    pts.forEach(function (m) {
      var gx = Math.floor(m.x / cell), gy = Math.floor(m.y / cell), best = Infinity, bx = 0, by = 0;
      for (var dy = -1; dy <= 1; dy++) for (var dx = -1; dx <= 1; dx++) {
        (grid[(gx + dx) + "," + (gy + dy)] || []).forEach(function (o) {
          if (o === m) return;
          var e = (o.x - m.x) * (o.x - m.x) + (o.y - m.y) * (o.y - m.y);
          if (e < best) { best = e; bx = o.x - m.x; by = o.y - m.y; }
        });
      }
      if (best === Infinity) return;
      if (Math.abs(bx) > Math.abs(by)) beside++; else above++;
    });
    return { marks: pts.length, beside: beside, above: above };
  }

  // Deskew: the angle whose projection of the ink makes the sharpest line profile.
  function skewAngle(src) {
    var f = Math.min(1, 900 / src.width), c = scaled(src, f), d = pixels(c).data;
    var w = c.width, h = c.height, n = w * h, grey = new Float32Array(n), sum = 0;
    for (var i = 0; i < n; i++) { grey[i] = 0.3 * d[4 * i] + 0.59 * d[4 * i + 1] + 0.11 * d[4 * i + 2]; sum += grey[i]; }
    var cut = 0.72 * sum / n, xs = [], ys = [];
    for (var y = 0; y < h; y++) for (var x = 0; x < w; x++) if (grey[y * w + x] < cut) { xs.push(x - w / 2); ys.push(y); }
    if (xs.length < 200) return 0;
    var bins = new Float64Array(2 * h + 2), half = Math.round(h / 2);
    var score = function (deg) {
      var a = deg * Math.PI / 180, ca = Math.cos(a), sa = Math.sin(a);
      bins.fill(0);
      for (var k = 0; k < xs.length; k++) {
        var b = Math.round(ys[k] * ca - xs[k] * sa) + half;
        if (b >= 0 && b < bins.length) bins[b]++;
      }
      var s = 0;
      for (var j = 1; j < bins.length; j++) s += (bins[j] - bins[j - 1]) * (bins[j] - bins[j - 1]);
      return s;
    };
    var best = 0, bestScore = -1;
    for (var s = -12; s <= 12; s++) { var v = score(s / 2); if (v > bestScore) { bestScore = v; best = s / 2; } }
    var centre = best;
    for (var t = -5; t <= 5; t++) { var ang = Math.round((centre + t / 10) * 10) / 10, q = score(ang); if (q > bestScore) { bestScore = q; best = ang; } }
    return Math.abs(best) < 0.15 ? 0 : best;
  }

  function otsu(hist, total) {
    var sumAll = 0;
    for (var i = 0; i < 256; i++) sumAll += i * hist[i];
    var wB = 0, sumB = 0, best = -1, at = 128;
    for (var t = 0; t < 256; t++) {
      wB += hist[t];
      if (!wB) continue;
      var wF = total - wB;
      if (!wF) break;
      sumB += t * hist[t];
      var mB = sumB / wB, mF = (sumAll - sumB) / wF, v = wB * wF * (mB - mF) * (mB - mF);
      if (v > best) { best = v; at = t; }
    }
    return at;
  }

  // Grey values of a canvas (and its histogram).
  function greyOf(c) {
    var d = pixels(c).data, n = c.width * c.height, g = new Uint8ClampedArray(n), hist = new Float64Array(256);
    for (var i = 0; i < n; i++) { var v = Math.floor(0.3 * d[4 * i] + 0.59 * d[4 * i + 1] + 0.11 * d[4 * i + 2]); g[i] = v; hist[v]++; }
    return { w: c.width, h: c.height, g: g, hist: hist };
  }
  function toCanvas(grey, fn) {
    var c = canvas(grey.w, grey.h), g = ctx(c), img = g.createImageData(grey.w, grey.h), d = img.data;
    for (var i = 0; i < grey.g.length; i++) { var v = fn ? fn(grey.g[i]) : grey.g[i]; d[4 * i] = d[4 * i + 1] = d[4 * i + 2] = v; d[4 * i + 3] = 255; }
    g.putImageData(img, 0, 0);
    return c;
  }
  // Background flattening: the page's light level, from the brightest of a coarse grid, divided out.
  function flatten(grey) {
    var sw = Math.max(8, Math.round(grey.w / 28)), sh = Math.max(8, Math.round(grey.h / 28));
    var small = scaled(toCanvas(grey), sw / grey.w), sd = greyOf(small), mx = new Uint8ClampedArray(sd.g.length);
    for (var y = 0; y < sd.h; y++) for (var x = 0; x < sd.w; x++) {
      var m = 0;
      for (var dy = -1; dy <= 1; dy++) for (var dx = -1; dx <= 1; dx++) {
        var yy = y + dy, xx = x + dx;
        if (yy >= 0 && yy < sd.h && xx >= 0 && xx < sd.w) m = Math.max(m, sd.g[yy * sd.w + xx]);
      }
      mx[y * sd.w + x] = m;
    }
    var bg = greyOf(scaled(toCanvas({ w: sd.w, h: sd.h, g: mx }), grey.w / sd.w));
    var hi = 0, lo = 255;
    for (var k = 0; k < mx.length; k++) { hi = Math.max(hi, mx[k]); lo = Math.min(lo, mx[k]); }
    if (hi - lo < 25) return grey;
    var out = new Uint8ClampedArray(grey.g.length), hist = new Float64Array(256);
    for (var i = 0; i < out.length; i++) {
      var b = bg.g[Math.min(bg.g.length - 1, i)];
      out[i] = Math.min(255, Math.floor(235 * grey.g[i] / Math.max(30, b)));
      hist[out[i]]++;
    }
    return { w: grey.w, h: grey.h, g: out, hist: hist };
  }

  function lineWords(data) {
    if (data.lines && data.lines.length) return data.lines.map(function (l) { return l.words || []; });
    var lines = [];
    (data.blocks || []).forEach(function (b) { (b.paragraphs || []).forEach(function (p) { (p.lines || []).forEach(function (l) { lines.push(l.words || []); }); }); });
    return lines;
  }
  function allWords(data) {
    if (data.words && data.words.length) return data.words;
    return [].concat.apply([], lineWords(data));
  }
  function wordOf(w, f) { return { text: w.text, x0: w.bbox.x0 / f, y0: w.bbox.y0 / f, x1: w.bbox.x1 / f, y1: w.bbox.y1 / f, conf: w.confidence }; }

  function recognise(w, c, progress, step) {
    onProgress = progress;
    var t0 = now();
    return w.recognize(c, {}, { text: false, blocks: true, hocr: false, tsv: false }).then(function (r) {
      onProgress = null;
      took(step + " " + c.width + "×" + c.height, t0);
      return r.data;
    }, function (e) { onProgress = null; throw e; });
  }

  // Words that carry a digit and were read with confidence 80 or more.
  function confidentNumbers(words) { return words.filter(function (x) { return /\d/.test(x.text) && x.conf >= 80; }).length; }
  var UPRIGHT_NUMBERS = 20;   // so many confident numbers on the first read: the page is upright

  // The middle of the page: 20 %–80 % of the width, 25 %–75 % of the height.
  function middle(x0, y0, x1, y1, w, h) { return x0 >= 0.2 * w && x1 <= 0.8 * w && y0 >= 0.25 * h && y1 <= 0.75 * h; }

  // Best orientation: the middle of the page read at each turn; a turn with clearly more
  // confident numbers than the best before it wins. `known`: the count at 0° when the first pass
  // has read the page as it lies (its words in the middle), so 0° is not read again; `turns`: the
  // turns to read. A turn that reads as an upright page ends it.
  function bestTurn(w, src, known, turns) {
    var crop = canvas(src.width * 0.6, src.height * 0.5);
    ctx(crop).drawImage(src, src.width * 0.2, src.height * 0.25, crop.width, crop.height, 0, 0, crop.width, crop.height);
    if (crop.width > 1400) crop = scaled(crop, 1400 / crop.width);
    var best = -1, at = 0;
    var count = function (turn, n) { if (n > 1.3 * best + 2) { best = n; at = turn; } };
    if (known != null) count(0, known);
    var step = function (i) {
      if (i === turns.length || (at && best >= UPRIGHT_NUMBERS)) return Promise.resolve(at);
      return recognise(w, turned(crop, turns[i]), null, "turn probe " + turns[i] + "°").then(function (d) {
        var n = confidentNumbers(allWords(d).map(function (x) { return wordOf(x, 1); }));
        steps[steps.length - 1].step += ": " + n + " confident numbers";
        count(turns[i], n);
        return step(i + 1);
      });
    };
    return step(0);
  }

  // The first pass on one image turned by `turn`: deskewed, scaled, greyed (and flattened),
  // thresholded, contrast-stretched and recognised. opts: flatten.
  function firstPass(w, src, turn, progress, opts) {
    var source = turn ? turned(src, turn) : src;
    var t0 = now(), work = source, angle = skewAngle(work);
    if (angle) work = turned(work, -angle);
    took("deskew " + angle + "°", t0);
    t0 = now();
    if (work.width < 2300) work = scaled(work, 2500 / work.width);
    else if (work.width > 4200) work = scaled(work, 4000 / work.width);
    var grey = greyOf(work);
    if (opts.flatten) grey = flatten(grey);
    var t = otsu(grey.hist, grey.g.length), lo = Math.max(0, t - 90), hi = Math.min(255, t + 60);
    var stretched = toCanvas(grey, function (v) { return Math.max(0, Math.min(255, 255 * (v - lo) / Math.max(1, hi - lo))); });
    took("scale, grey, threshold" + (opts.flatten ? ", flatten" : ""), t0);
    return recognise(w, stretched, function (p) { progress(0.5 * p); }, "pass 1" + (turn ? " at " + turn + "°" : "")).then(function (d) {
      progress(0.5);
      var lines = lineWords(d).map(function (l) { return l.map(function (x) { return wordOf(x, 1); }); });
      return { lines: lines, words: [].concat.apply([], lines), grey: grey, threshold: t, width: work.width, height: work.height, turn: turn };
    });
  }

  // The second pass (a plain black-and-white copy at 0.8 of the size, for the cross-check of
  // every number) and the page the core makes of both: {page, q, numberLines, tableWords, turn}.
  function secondPass(w, one, progress, opts) {
    var small = scaled(toCanvas(one.grey, function (v) { return v > one.threshold ? 255 : 0; }), 0.8);
    return recognise(w, small, function (p) { progress(0.5 + 0.45 * p); }, "pass 2").then(function (d2) {
      var second = allWords(d2).map(function (x) { return wordOf(x, 0.8); });
      var t1 = now();
      var r = zfCore.call("tankOcrPage", { first: one.lines, second: second, width: one.width, forLab: !!opts.forLab });
      took("merge and rating", t1);
      if (!r.ok) throw own(r.message);
      return { page: r.page, q: r.q, numberLines: r.numberLines, tableWords: r.tableWords, turn: one.turn };
    });
  }

  function readTurn(w, src, turn, progress, opts) {
    return firstPass(w, src, turn, progress, opts).then(function (one) { return secondPass(w, one, progress, opts); });
  }

  // One image to one page. A page the sideways test finds lying sideways has its middle read at
  // both quarter turns first. Otherwise the first pass reads the image as it lies; when it finds
  // few confident numbers, the middle of the page is read at the other turns and the best turn is
  // read instead.
  // A page that still reads poorly is read again with the background flattened.
  // opts: forLab (rate by confident numbers instead of the tank table measure).
  function readImage(src, progress, opts) {
    opts = opts || {};
    var report = progress || function () {};
    var forLab = { forLab: opts.forLab };
    steps = (opts.steps || []).slice();
    var t0 = now();
    return startWorker().then(function (w) {
      took("worker start", t0);
      var asItLies = function () {
        return firstPass(w, src, 0, report, forLab).then(function (one) {
          var n = confidentNumbers(one.words);
          if (n >= UPRIGHT_NUMBERS) return one;
          var known = confidentNumbers(one.words.filter(function (x) { return middle(x.x0, x.y0, x.x1, x.y1, one.width, one.height); }));
          // The lines run across (the sideways test): upside down is the likely turn.
          return bestTurn(w, src, known, [180, 90, 270]).then(function (turn) { return turn ? firstPass(w, src, turn, report, forLab) : one; });
        });
      };
      var t1 = now(), ink = inkNeighbours(src), side = isSideways(ink);
      took("sideways test: " + ink.beside + " marks beside, " + ink.above + " above or below", t1);
      var first = !side ? asItLies() : bestTurn(w, src, null, [90, 270]).then(function (turn) {
        return turn ? firstPass(w, src, turn, report, forLab) : asItLies();
      });
      return first.then(function (one) {
        return secondPass(w, one, report, forLab);
      }).then(function (res) {
        if (res.q >= 40) return res;
        report(0.95);
        return readTurn(w, src, res.turn, function () {}, { flatten: true, forLab: opts.forLab }).then(function (r) { return r.q > res.q ? r : res; });
      }).then(function (best) { report(1); return best.page; });
    });
  }

  // `limitMs`: the time a start of the recognition may take (60 s unless set).
  function setStartLimit(limitMs) { startLimitMs = limitMs > 0 ? limitMs : 60000; }

  window.zfOcr = { readImage: readImage, setStartLimit: setStartLimit };
  Object.assign(window, { zfTankDbg: { sideways: sideways, skewAngle: skewAngle, steps: function () { return steps.slice(); } } });
})();
