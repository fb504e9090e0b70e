// The page kept for play without its server, built into tarnwick.js after page_aria.js
// (--pre-js). Served over HTTP(S), it registers service-worker.js, which keeps the page's
// files as the build made them (frontends/web/service_worker.js.in). Opened as a file, it
// says on the page that it must be served, and how: a browser loads the program only from
// a server.
"use strict";

(function () {
  const Worker = "service-worker.js";
  const Port = 8000;  // python3's http.server

  // The folder of a page opened as a file, as a shell command names it.
  function folderOf(location) {
    let path = decodeURIComponent(location.pathname);
    path = path.slice(0, path.lastIndexOf("/")) || "/";
    if (/^\/[A-Za-z]:\//.test(path)) path = path.slice(1);  // a Windows drive: C:/...
    return path;
  }

  // A word of a POSIX shell's command line: as it is when plain, else in single quotes.
  function shellWord(text) {
    return /^[\w/.:,+=@%-]+$/.test(text) ? text : `'${text.replace(/'/g, "'\\''")}'`;
  }

  function sayItMustBeServed() {
    const box = document.getElementById("served");
    const line = (tag, text) => box.appendChild(document.createElement(tag)).textContent = text;
    line("p", "Tarnwick must be served, not opened as a file: browsers load its program only " +
              "from a server. In a terminal, run");
    line("pre", `python3 -m http.server -d ${shellWord(folderOf(location))} ${Port}`);
    line("p", `and open http://localhost:${Port}/ (any static file server will do).`);
    box.hidden = false;
  }

  if (location.protocol !== "http:" && location.protocol !== "https:") {
    sayItMustBeServed();
  } else if ("serviceWorker" in navigator) {
    // Once the page has loaded, so that keeping its files does not slow its start.
    addEventListener("load", () => {
      navigator.serviceWorker.register(Worker).catch((error) => {
        console.warn(`Tarnwick: the page cannot be kept for play without its server: ${error.message}`);
      });
    });
  }
})();
