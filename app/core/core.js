// The page's side of the domain core: version text, the bridge to the WebAssembly core, and the
// date and CSV helpers. This script runs first; every later script may call zfCore at once.
(function () {
  "use strict";

  var ZF_VERSION = "1.1.0";

  var zfCore = (function () {
    var mod = null, loadError = "";
    try {
      // Compiled synchronously (the module is inside the WebAssembly core script).
      mod = ZefraCoreModule({ print: function () {}, printErr: function () {} });
    } catch (e) {
      loadError = String((e && e.message) || e);
    }
    var UNAVAILABLE = "The calculation core of ZEFRA ENGINE could not start in this browser" +
      (loadError ? " (" + loadError + ")" : "") + ". Open the app in a current Edge or Chrome.";

    // A long text (a stored log, a backup) is written by the browser's own encoder, which takes a
    // fraction of the time of a character-by-character copy, into room for half as many bytes
    // again as it has characters; a text that needs more is measured and copied as a short one.
    var encoder = typeof TextEncoder === "function" ? new TextEncoder() : null;
    function cstr(text) {
      if (encoder && encoder.encodeInto && text.length > 4096) {
        var size = text.length + (text.length >> 1) + 16, q = mod._malloc(size);
        if (q) {
          var done = encoder.encodeInto(text, mod.HEAPU8.subarray(q, q + size - 1));
          if (done.read === text.length) { mod.HEAPU8[q + done.written] = 0; return q; }
          mod._free(q);
        }
      }
      var len = mod.lengthBytesUTF8(text) + 1;
      var p = mod._malloc(len);
      mod.stringToUTF8(text, p, len);
      return p;
    }

    // Runs a core command and returns its answer as a plain object. Never throws: a failure is
    // {ok:false, message}. NaN and the infinities travel as null (JSON has neither).
    function call(name, args) {
      if (!mod) return { ok: false, message: UNAVAILABLE };
      var pn = 0, pa = 0, pr = 0;
      try {
        pn = cstr(String(name));
        pa = cstr(JSON.stringify(args == null ? {} : args));
        pr = mod._zf_call(pn, pa);
        return JSON.parse(mod.UTF8ToString(pr));
      } catch (e) {
        return { ok: false, message: "Internal error in \"" + name + "\": " + ((e && e.message) || e) };
      } finally {
        if (pr) mod._zf_free(pr);
        if (pa) mod._free(pa);
        if (pn) mod._free(pn);
      }
    }

    // call(name, {text: text}) for a long text (a backup file): the text is handed over as it
    // is, not inside JSON.
    function callText(name, text) {
      if (!mod || !mod._zf_call_text) return call(name, { text: text });
      var pn = 0, pt = 0, pr = 0;
      try {
        pn = cstr(String(name));
        pt = cstr(String(text == null ? "" : text));
        pr = mod._zf_call_text(pn, pt);
        return JSON.parse(mod.UTF8ToString(pr));
      } catch (e) {
        return { ok: false, message: "Internal error in \"" + name + "\": " + ((e && e.message) || e) };
      } finally {
        if (pr) mod._zf_free(pr);
        if (pt) mod._free(pt);
        if (pn) mod._free(pn);
      }
    }

    // Number display without the JSON round trip (0 fmtNum, 1 toFixed, 2 en-US grouped,
    // 3 device grouped). x must be a number.
    function fmt(kind, x, digits, maxDigits) {
      if (!mod) return String(x);
      return mod.UTF8ToString(mod._zf_fmt(kind, x, digits | 0, maxDigits == null ? digits | 0 : maxDigits | 0));
    }

    // A typed text through the core's one number reader: {status, value, other}; status is
    // "empty", "number", "unreadable" or "ambiguous"; kind "decimal", "grouped" or "either".
    var READ_KINDS = { decimal: 0, grouped: 1, either: 2 };
    var READ_STATUS = ["empty", "number", "unreadable", "ambiguous"];
    function read(text, kind) {
      var t = text == null ? "" : String(text);
      if (!mod || !mod._zf_read) return { status: "unreadable", value: NaN, other: NaN };
      var p = cstr(t);
      try {
        var st = mod._zf_read(p, READ_KINDS.hasOwnProperty(kind) ? READ_KINDS[kind] : 2);
        return { status: READ_STATUS[st] || "unreadable", value: mod._zf_read_value(), other: mod._zf_read_other() };
      } finally {
        mod._free(p);
      }
    }

    // A plain C export of the core ("zf_vcf54b" -> Module._zf_vcf54b) for hot paths; null when absent.
    function fn(name) {
      var f = mod && mod["_" + name];
      return typeof f === "function" ? f : null;
    }

    // A block of numbers the core keeps, as a Float64Array over its memory (read it before the
    // next core call: the memory may grow and move).
    function f64(ptr, n) {
      return mod && ptr ? new Float64Array(mod.HEAPF64.buffer, ptr, n) : new Float64Array(0);
    }

    return {
      call: call,
      callText: callText,
      fmt: fmt,
      fn: fn,
      f64: f64,
      read: read,
      ready: !!mod,
      error: loadError,
      names: function () { var r = call("list", {}); return r.ok ? r.names : []; }
    };
  })();

  // Local date text: year-month-day (length 10) or with "T" and hours:minutes (length 16).
  // No value, or one that is not a valid date, means now.
  function zfLocalDate(value, length) {
    var d = value == null || value === "" ? new Date() : new Date(value);
    if (isNaN(d.getTime())) d = new Date();
    var len = length == null ? 10 : length;
    return new Date(d.getTime() - d.getTimezoneOffset() * 60000).toISOString().slice(0, len);
  }

  // Whole months added to a date text; the day is kept or cut to the month's last day. A month
  // count that is not a number or beyond 1200 either way is refused: the answer is then null
  // (zfCore.call("zfAddMonths", ...) gives the message), never another date.
  function zfAddMonths(date, months) {
    var m = typeof months === "number" ? months : months == null || String(months).trim() === "" ? NaN : Number(months);
    var r = zfCore.call("zfAddMonths", { date: date == null ? "" : String(date), months: isFinite(m) ? m : null, today: zfLocalDate() });
    return r.ok ? r.text : null;
  }

  // Text that a spreadsheet will not take for a formula.
  function zfCsvSafe(value) {
    var v = value == null ? "" : typeof value === "number" ? value : String(value);
    if (typeof v === "number" && !isFinite(v)) v = String(v);
    var r = zfCore.call("zfCsvSafe", { value: v });
    return r.ok ? r.text : String(v);
  }

  Object.assign(window, {
    ZF_VERSION: ZF_VERSION, zfCore: zfCore, zfLocalDate: zfLocalDate, zfAddMonths: zfAddMonths,
    zfCsvSafe: zfCsvSafe
  });
})();
