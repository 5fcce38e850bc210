// Engine room tools page: the catalogue's list, category buttons and progress drawn from the core,
// the learned marks stored, and the quiz.
(function () {
  "use strict";
  var KEY = "zefra_engine_tools_learned_v1";
  var page = $("tools");
  if (!page) return;
  var cat = "all";
  var marks = readMarks();
  var quiz = null;  // {questions, index, score, answered}

  function readMarks() {
    var v = zfStoreGet(KEY, {});
    return v && typeof v === "object" && !Array.isArray(v) ? v : {};
  }
  function ask(list) {
    return zfCore.call("toolsView", { cat: cat, query: $("tlSearch").value, learned: marks, list: list });
  }
  function drawFrame(r) {
    $("tlCats").innerHTML = r.buttons.map(function (b) {
      return '<button type="button" data-cat="' + esc(b.code) + '"' + (b.selected ? ' class="tl-on" aria-pressed="true"' : ' aria-pressed="false"') + ">" + esc(b.text) + "</button>";
    }).join("");
    $("tlProgTxt").textContent = r.progress;
    $("tlProgBar").style.width = r.percent + "%";
  }
  function redraw() {
    var r = ask(true);
    if (!r.ok) return;
    drawFrame(r);
    $("tlCount").textContent = r.empty || r.count;
    $("tlList").innerHTML = r.html;
  }

  function toggle(box) {
    var r = zfCore.call("toolsName", { i: Number(box.getAttribute("data-i")) });
    if (!r.ok) return;
    if (box.checked) marks[r.name] = 1; else delete marks[r.name];
    zfStoreSet(KEY, marks);  // a refused write is let go: the tick stays until the next reload
    var item = box.closest(".tl-item");
    item.classList.toggle("tl-done", box.checked);
    item.querySelector(".tl-tick").hidden = !box.checked;
    var v = ask(false);
    if (v.ok) drawFrame(v);
  }

  // ---- Quiz
  function line(args) { return zfCore.call("toolsQuizLine", args); }
  function startQuiz() {
    var r = zfCore.call("toolsQuiz", { cat: cat, seed: Math.floor(Math.random() * 4294967296) });
    if (!r.ok || !r.questions.length) return;
    quiz = { questions: r.questions, index: 0, score: 0, answered: false };
    $("tlQuiz").hidden = false;
    showQuestion();
    zfScrollToCard($("tlQuiz"));
  }
  function showQuestion() {
    var q = quiz.questions[quiz.index];
    var l = line({ index: quiz.index, total: quiz.questions.length, score: quiz.score });
    quiz.answered = false;
    $("tlQn").textContent = l.n;
    $("tlQsub").textContent = l.sub;
    $("tlQ").innerHTML = "<p>" + esc(q.text) + "</p><p class=\"desc\">" + esc(q.used) + "</p>";
    $("tlOpts").innerHTML = q.options.map(function (o, i) {
      return '<button type="button" data-o="' + i + '">' + esc(o) + "</button>";
    }).join("");
    $("tlQfb").textContent = "";
    $("tlNext").textContent = l.next;
    $("tlNext").hidden = true;
  }
  function answer(i) {
    if (!quiz || quiz.answered) return;
    var q = quiz.questions[quiz.index];
    quiz.answered = true;
    var buttons = $("tlOpts").querySelectorAll("button");
    for (var k = 0; k < buttons.length; k++) buttons[k].disabled = true;
    buttons[q.answer].classList.add("tl-right");
    if (i === q.answer) {
      quiz.score++;
      $("tlQfb").textContent = q.right;
    } else {
      buttons[i].classList.add("tl-wrong");
      $("tlQfb").innerHTML = q.wrongHtml;
    }
    $("tlNext").hidden = false;
  }
  function next() {
    if (!quiz) return;
    quiz.index++;
    if (quiz.index < quiz.questions.length) { showQuestion(); return; }
    var l = line({ done: true, total: quiz.questions.length, score: quiz.score });
    $("tlQn").textContent = "";
    $("tlQsub").textContent = l.sub;
    $("tlQ").innerHTML = '<p class="tl-score">' + esc(l.score) + "</p><p>" + esc(l.message) + "</p>";
    $("tlOpts").innerHTML = '<button type="button" data-again="1">' + esc(l.again) + "</button>";
    $("tlQfb").textContent = "";
    $("tlNext").hidden = true;
  }
  function closeQuiz() { quiz = null; $("tlQuiz").hidden = true; }

  function zfToolsClear() {
    cat = "all";
    $("tlSearch").value = "";
    redraw();
  }
  function zfToolsSample() {
    cat = "meas";
    $("tlSearch").value = "";
    redraw();
    var first = $("tlList").querySelector(".tl-item");
    if (first) first.open = true;
  }

  $("tlCats").addEventListener("click", function (ev) {
    var b = ev.target.closest("button[data-cat]");
    if (!b) return;
    cat = b.getAttribute("data-cat");
    redraw();
  });
  $("tlSearch").addEventListener("input", redraw);
  $("tlList").addEventListener("change", function (ev) {
    if (ev.target.matches("input[type=checkbox][data-i]")) toggle(ev.target);
  });
  $("tlOpts").addEventListener("click", function (ev) {
    var b = ev.target.closest("button");
    if (!b) return;
    if (b.hasAttribute("data-again")) startQuiz(); else answer(Number(b.getAttribute("data-o")));
  });
  $("tlQuizBtn").addEventListener("click", startQuiz);
  $("tlNext").addEventListener("click", next);
  $("tlQuit").addEventListener("click", closeQuiz);
  zfRegisterSample("tools", { load: zfToolsSample, clear: zfToolsClear });
  zfStoreWatch(KEY, function () { marks = readMarks(); redraw(); });
  redraw();

  Object.assign(window, { zfToolsClear: zfToolsClear, zfToolsSample: zfToolsSample });
})();
