// Home: the modules as tiles, in the drawer's groups.
(function zfHomeStart() {
  var box = document.getElementById("homeGroups");
  var drawer = document.getElementById("zfDrawer");
  if (!box || !drawer) return;
  var html = "";
  var groups = drawer.querySelectorAll(".zf-group");
  for (var i = 0; i < groups.length; i++) {
    var title = groups[i].querySelector(".zf-group-t");
    var links = groups[i].querySelectorAll(".zf-link[data-page]");
    var tiles = "";
    for (var j = 0; j < links.length; j++) {
      var id = links[j].getAttribute("data-page");
      if (id === "home") continue;
      var spans = links[j].querySelectorAll("span");
      tiles += '<button type="button" class="home-tile" data-go="' + esc(id) + '"><span class="zf-ic">' +
        esc(spans[0].textContent) + "</span><span>" + esc(spans[1].textContent) + "</span></button>";
    }
    if (tiles) html += '<article class="card"><h3>' + esc(title ? title.textContent : "") + '</h3><div class="home-tiles">' + tiles + "</div></article>";
  }
  box.innerHTML = html;
  box.addEventListener("click", function (ev) {
    var t = ev.target.closest("[data-go]");
    if (t) go(t.getAttribute("data-go"));
  });
})();
