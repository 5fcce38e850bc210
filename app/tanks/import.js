// Table import: the document reader (PDF text layer, scanned pages and photos through text
// recognition, workbooks, text tables) turns a file into pages of positioned lines; the core
// recognises the tank tables in them; the results panel opens each tank in the table editor.
// Every library comes from the page's own packed blocks: no request of any kind.
(function () {
  "use strict";
  var DAMAGED = "This file could not be read — it may be damaged, empty or password-protected. Try another copy, or a clear photo of the page.";
  var NOT_LAB = "Use a PDF or a photo (JPG / PNG) of the lab report.";
  var libs = {};           // name -> decoded bytes or loaded flag
  var lastPages = null;
  var results = null;      // {file, tanks, notes}
  var reading = 0;         // the reading in course; a later file replaces an earlier one

  // ---- Packed libraries: base64 in an element "zflib-NAME", gzip when data-gz is "1".
  function libBytes(name) {
    if (libs[name] && libs[name].bytes) return libs[name].bytes;
    var el = document.getElementById("zflib-" + name);
    if (!el) throw own("Import pack missing (" + name + ").");
    var bin = atob(el.textContent.replace(/\s+/g, ""));
    var bytes = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    if (el.getAttribute("data-gz") === "1") bytes = window.fflate.gunzipSync(bytes);
    libs[name] = { bytes: bytes };
    return bytes;
  }
  function libText(name) { return new TextDecoder("utf-8").decode(libBytes(name)); }
  function loadScript(name) {
    if (libs[name] && libs[name].loaded) return;
    var s = document.createElement("script");
    s.textContent = libText(name);
    document.head.appendChild(s);
    libs[name] = { loaded: true };
  }
  function pdfLib() {
    loadScript("pdfw");   // the worker part in the page itself: parsing runs on this thread
    loadScript("pdf");
    return window.pdfjsLib;
  }

  // ---- Lines from positioned tokens
  function lineText(toks) {
    var out = "";
    toks.forEach(function (t, i) {
      if (i) {
        var p = toks[i - 1], wide = false;
        if (p.e != null) { var w = (p.e - p.x) / Math.max(1, Array.from(p.s).length); wide = t.x - p.e > 3 * w; }
        out += wide ? "   " : " ";
      }
      out += t.s;
    });
    return out;
  }
  function finishLine(toks) { toks.sort(function (a, b) { return a.x - b.x; }); return { text: lineText(toks), toks: toks }; }

  // Text items of a PDF page → lines: a token per run of non-blank characters, joined to the
  // first line whose height lies within 0.45 of the item's font height.
  function pdfTextLines(items) {
    var lines = [];
    items.forEach(function (it) {
      var str = it.str || "";
      if (!str.trim()) return;
      var tr = it.transform || [1, 0, 0, 1, 0, 0];
      var y = tr[5], h = Math.abs(tr[3]) || 8, x0 = tr[4];
      var cw = (it.width || 0) / Math.max(1, str.length);
      var line = null;
      for (var i = 0; i < lines.length; i++) if (Math.abs(lines[i].y - y) < 0.45 * h) { line = lines[i]; break; }
      if (!line) { line = { y: y, toks: [] }; lines.push(line); }
      var re = /\S+/g, m;
      while ((m = re.exec(str))) line.toks.push({ s: m[0], x: x0 + m.index * cw, e: x0 + (m.index + m[0].length) * cw, conf: 100 });
    });
    lines.sort(function (a, b) { return b.y - a.y; });
    return lines.map(function (l) { return finishLine(l.toks); });
  }

  function readPdf(file, bytes, progress, forLab) {
    var lib = pdfLib();
    return lib.getDocument({ data: bytes, isEvalSupported: false, disableFontFace: true, useSystemFonts: false }).promise.then(function (pdf) {
      var n = pdf.numPages, pages = [];
      function next(i) {
        if (i > n) return Promise.resolve(pages);
        progress("Reading page " + i + " of " + n + "…", (i - 1) / n);
        return pdf.getPage(i).then(function (page) {
          return page.getTextContent().then(function (tc) {
            var items = tc.items.filter(function (it) { return it.str && it.str.trim(); });
            var chars = items.reduce(function (k, it) { return k + it.str.trim().length; }, 0);
            if (chars >= 40) { pages.push({ ocr: false, lines: pdfTextLines(items) }); return next(i + 1); }
            return scannedPage(page, i, n, progress, forLab).then(function (p) { pages.push(p); return next(i + 1); });
          });
        });
      }
      return next(1);
    });
  }

  // A page without a text layer: rendered and read by text recognition.
  function scannedPage(page, i, n, progress, forLab) {
    var vp1 = page.getViewport({ scale: 1 });
    var scale = Math.min(5, 2500 / vp1.width);
    var vp = page.getViewport({ scale: scale });
    var canvas = document.createElement("canvas");
    canvas.width = Math.round(vp.width); canvas.height = Math.round(vp.height);
    var ctx = canvas.getContext("2d", { willReadFrequently: true });
    ctx.fillStyle = "#fff"; ctx.fillRect(0, 0, canvas.width, canvas.height);
    var t0 = performance.now();
    return page.render({ canvasContext: ctx, viewport: vp }).promise.then(function () {
      var ocr = zfMaybeOcr(), rendered = [{ step: "render " + canvas.width + "×" + canvas.height, ms: Math.round(performance.now() - t0) }];
      return ocr.readImage(canvas, function (f) {
        progress("Scanned page " + i + " of " + n + " — reading the numbers… " + Math.round(100 * Math.max(0, Math.min(1, f))) + "%", (i - 1 + f) / n);
      }, { forLab: forLab, steps: rendered });
    });
  }
  function zfMaybeOcr() {
    if (!window.zfOcr) throw own("Text recognition is not available in this version — use a PDF with a text layer, a workbook or a CSV.");
    return window.zfOcr;
  }

  function readPhoto(file, progress, forLab) {
    return new Promise(function (resolve, reject) {
      var url = URL.createObjectURL(file), img = new Image();
      img.onload = function () {
        URL.revokeObjectURL(url);
        var c = document.createElement("canvas");
        c.width = img.naturalWidth; c.height = img.naturalHeight;
        c.getContext("2d", { willReadFrequently: true }).drawImage(img, 0, 0);
        try {
          zfMaybeOcr().readImage(c, function (f) { progress("Reading the photo… " + Math.round(100 * Math.max(0, Math.min(1, f))) + "%", f); }, { forLab: forLab })
            .then(function (p) { resolve([p]); }, reject);
        } catch (e) { reject(e); }
      };
      img.onerror = function () { URL.revokeObjectURL(url); reject(own("This picture could not be opened.")); };
      img.src = url;
    });
  }

  // Workbook: shared strings, then every sheet in order; a cell's text split at blanks into
  // tokens at 100 × column + index.
  function readWorkbook(bytes) {
    var files = window.fflate.unzipSync(bytes);
    var dec = new TextDecoder("utf-8"), parser = new DOMParser();
    var xml = function (name) { return files[name] ? parser.parseFromString(dec.decode(files[name]), "application/xml") : null; };
    var shared = [];
    var ss = xml("xl/sharedStrings.xml");
    if (ss) Array.prototype.forEach.call(ss.getElementsByTagName("si"), function (si) {
      shared.push(Array.prototype.map.call(si.getElementsByTagName("t"), function (t) { return t.textContent; }).join(""));
    });
    var sheets = Object.keys(files).map(function (k) { var m = /^xl\/worksheets\/sheet(\d+)\.xml$/.exec(k); return m ? { n: Number(m[1]), k: k } : null; })
      .filter(Boolean).sort(function (a, b) { return a.n - b.n; });
    if (!sheets.length) throw own("No sheet found in this Excel file.");
    return sheets.map(function (s) {
      var doc = xml(s.k), lines = [];
      Array.prototype.forEach.call(doc.getElementsByTagName("row"), function (row) {
        var toks = [];
        Array.prototype.forEach.call(row.getElementsByTagName("c"), function (c) {
          var ref = c.getAttribute("r") || "", letters = (/^[A-Z]+/.exec(ref) || [""])[0], col = 0;
          for (var i = 0; i < letters.length; i++) col = col * 26 + (letters.charCodeAt(i) - 64);
          var v = c.getElementsByTagName("v")[0], text = "";
          if (c.getAttribute("t") === "s" && v) text = shared[Number(v.textContent)] || "";
          else if (c.getAttribute("t") === "inlineStr") text = Array.prototype.map.call(c.getElementsByTagName("t"), function (t) { return t.textContent; }).join("");
          else if (v) text = v.textContent;
          text.split(/\s+/).filter(Boolean).forEach(function (w, i) { toks.push({ s: w, x: 100 * col + i, conf: 100 }); });
        });
        if (toks.length) lines.push(finishLine(toks));
      });
      return { ocr: false, lines: lines };
    });
  }

  // Text table: one page; each line split at blanks, commas, semicolons and tabs, quotes removed.
  function readText(text) {
    var lines = [];
    text.split(/\r?\n/).forEach(function (raw) {
      var toks = [], re = /[^\s,;]+/g, m;
      while ((m = re.exec(raw))) {
        var s = m[0].replace(/^"+|"+$/g, "");
        if (s) toks.push({ s: s, x: m.index, conf: 100 });
      }
      if (toks.length) lines.push(finishLine(toks));
    });
    return [{ ocr: false, lines: lines }];
  }

  function fileBytes(file) { return file.arrayBuffer().then(function (b) { return new Uint8Array(b); }); }
  function extOf(file) { var m = /\.([^.]+)$/.exec(file && file.name || ""); return m ? m[1].toLowerCase() : ""; }

  // The file to pages by its extension and type.
  function readFile(file, progress, opts) {
    opts = opts || {};
    var ext = extOf(file), type = String(file.type || "");
    progress("Opening " + file.name + "…", 0);
    if (ext === "pdf" || type === "application/pdf") return fileBytes(file).then(function (b) { return readPdf(file, b, progress, opts.forLab); });
    if (/^(jpe?g|png|webp|bmp|gif|heic)$/.test(ext) || /^image\//.test(type)) return readPhoto(file, progress, opts.forLab);
    if (opts.forLab && !/^(csv|txt|tsv)$/.test(ext)) return Promise.reject(own(NOT_LAB));
    if (ext === "xlsx") return fileBytes(file).then(readWorkbook);
    if (/^(csv|txt|tsv|prn)$/.test(ext)) return file.text().then(readText);
    if (ext === "xls") return Promise.reject(own("Old Excel (.xls) is not supported. In Excel: File › Save As › Excel Workbook (.xlsx) or CSV, then import again."));
    return Promise.reject(own("This file type is not supported. Use PDF, a photo (JPG/PNG), Excel (.xlsx) or CSV."));
  }

  // The reader's own refusals stand as they are (several name PDF); a library's text about a
  // broken file does not.
  function own(text) { var e = new Error(text); e.zfOwn = true; return e; }
  function failureText(e) {
    var m = e && e.message ? String(e.message) : "";
    if (e && e.zfOwn) return m;
    if (!m || /pdf|zero bytes|password|structure|xref|formaterror|invalid|unexpected/i.test(m)) return DAMAGED;
    return m;
  }

  // ---- The import card
  function progressShow(text, fraction) {
    var box = $("tiProgress");
    box.hidden = false;
    if (typeof text === "string") $("tiProgressText").textContent = text;
    if (typeof fraction === "number") $("tiBar").style.width = Math.round(100 * Math.max(0, Math.min(1, fraction))) + "%";
  }
  function progressHide() { $("tiProgress").hidden = true; }

  function registerNames() {
    var r = window.zfTankRegister;
    return r ? r.state().tanks.map(function (t) { return String(t.name || ""); }) : [];
  }
  function trimSetting() { var r = window.zfTankRegister; return r ? r.state().set.trimSign : "neg"; }

  function drawResults() {
    var box = $("tiResults");
    if (!results) { box.innerHTML = ""; return; }
    var r = zfCore.call("tankImportPanel", { tanks: results.tanks, notes: results.notes, file: results.file, names: registerNames(), trimSign: trimSetting() });
    box.innerHTML = r.ok ? r.html : '<p class="ti-err">' + esc(r.message) + "</p>";
  }

  function recognise(pages, name) {
    var r = zfCore.call("tankImportRead", { pages: pages, file: name });
    if (!r.ok) throw own(r.message);
    return r;
  }

  function onFile(file) {
    if (!file) return;
    var mine = ++reading;
    $("tiResults").innerHTML = "";
    progressShow("Opening " + file.name + "…", 0);
    readFile(file, progressShow).then(function (pages) {
      if (mine !== reading) return;
      lastPages = pages;
      window.__zfLastPages = pages;
      var r = recognise(pages, file.name);
      results = { file: file.name, tanks: r.tanks, notes: r.notes };
      progressHide();
      drawResults();
    }).catch(function (e) {
      if (mine !== reading) return;
      progressHide();
      results = null;
      $("tiResults").innerHTML = '<p class="ti-err">' + esc(failureText(e)) + "</p>";
    });
  }

  function review(i) {
    var t = results && results.tanks[i];
    if (!t) return;
    var r = zfCore.call("tankImportRecord", { tank: t, names: registerNames(), index: i });
    if (!r.ok) { alert(r.message); return; }
    zfMaybe("zfTankEditorOpenImported", r.record, i);
  }

  function useConvention(conv) {
    var sel = $("tcTrimSign");
    if (!sel) return;
    sel.value = conv === "pos" ? "pos" : "neg";
    sel.dispatchEvent(new Event("change", { bubbles: true }));
    drawResults();
    zfToast("Trim convention changed to match the booklet.");
  }

  function start() {
    var card = $("tiCard");
    if (!card) return;
    $("tsImport").addEventListener("click", function () { card.hidden = false; zfScrollToCard(card); });
    $("tiClose").addEventListener("click", function () { card.hidden = true; });
    $("tiChoose").addEventListener("click", function () { var f = $("tiFile"); f.value = ""; f.click(); });
    $("tiFile").addEventListener("change", function () { onFile(this.files && this.files[0]); });
    $("tiResults").addEventListener("click", function (ev) {
      var b = ev.target.closest("button");
      if (!b) return;
      if (b.hasAttribute("data-ti-review")) review(Number(b.getAttribute("data-ti-review")));
      if (b.hasAttribute("data-ti-conv")) useConvention(b.getAttribute("data-ti-conv"));
    });
  }

  // ---- Published
  // For the lab report scan: a PDF, a photo or a plain text table to pages.
  function zfReadDocPages(file, progress) {
    var report = function (text, fraction) { if (progress) progress(text, fraction); };
    return readFile(file, report, { forLab: true });
  }
  // The editor saved an imported tank: mark it and come back to the results.
  function zfTankImportSaved(i) {
    if (!results || !results.tanks[i]) return;
    results.tanks[i].done = true;
    drawResults();
    var card = $("tiCard");
    if (card) { card.hidden = false; zfScrollToCard(card); }
  }
  function zfTankImportTest(pages) { return recognise(pages, "").tanks; }
  function zfTankImportState() { return results; }

  start();
  Object.assign(window, {
    zfReadDocPages: zfReadDocPages, zfTankImportSaved: zfTankImportSaved, zfTankImportTest: zfTankImportTest,
    zfTankImportState: zfTankImportState, zfImportLib: { bytes: libBytes, text: libText, load: loadScript }, zfImportFailureText: failureText
  });
})();
