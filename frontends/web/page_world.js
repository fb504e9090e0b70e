// The world table, when tarnwick-server serves the page (it answers /api/table): each game's
// recording begins with a session of the server (POST /api/sessions), whose clock the game's
// timer then reads; after a game ends "Send to the world table" sends the run, on a click and
// never without one, and shows the rank it earned or why it was refused; "World table" opens
// the table, whose "watch" links open runs in the page by their #replay= address. Built into
// tarnwick.js after page_runs.js (--pre-js); web_main.cpp asks Module.world for the session.
"use strict";

(function () {
  const SessionWait = 3000;  // ms a game waits for its session before it plays without one
  const SecondsPerDay = 86400;
  const TokenForm = /^[0-9A-Za-z_-]{16,64}$/;

  function hintButton(id, text, title) {
    const button = document.createElement("button");
    button.id = id;
    button.type = "button";
    button.textContent = text;
    button.title = title;
    button.hidden = true;
    button.style.marginLeft = "0.5em";
    document.getElementById("hint").appendChild(button);
    return button;
  }

  class World {
    constructor(page, runs) {
      this.page = page;
      this.runs = runs;
      this.token = "";      // the session of the game being recorded, if it has one
      this.timeOfDay = 0;   // the server's time of day when it was given, in seconds
      this.sendButton = hintButton("send-run", "Send to the world table",
                                   "Send this run to the world table of the server that serves this page");
      this.tableButton = hintButton("world-table", "World table", "The world table's best runs");
      this.sendButton.addEventListener("click", () => {
        this.page.canvas.focus();
        this.send();
      });
      this.tableButton.addEventListener("click", () => {
        location.href = "/table";
      });
      // Whether a world table serves the page: its table answers as tarnwick-server's does.
      this.served = fetch("/api/table?limit=1", { cache: "no-store" })
        .then((response) => (response.ok ? response.json() : null))
        .then((answer) => Boolean(answer && Array.isArray(answer.runs)))
        .catch(() => false);
      this.served.then((served) => {
        this.tableButton.hidden = !served;
      });
    }

    // --- What the program asks and tells ----------------------------------------------

    // A session for the game about to be recorded: 1 with this.token and this.timeOfDay set,
    // 0 when the page has no world table or it does not answer in time.
    async session() {
      this.token = "";
      const abort = new AbortController();
      let timer = null;
      const late = new Promise((resolve) => {
        timer = setTimeout(() => {
          abort.abort();
          resolve(false);
        }, SessionWait);
      });
      try {
        if (!(await Promise.race([this.served, late]))) return 0;
        const asked = performance.now();
        const response = await fetch("/api/sessions", { method: "POST", cache: "no-store",
                                                        signal: abort.signal });
        if (response.status !== 201) return 0;
        const answer = await response.json();
        if (!answer || typeof answer.session !== "string" || !TokenForm.test(answer.session) ||
            typeof answer.serverTime !== "number" || !isFinite(answer.serverTime))
          return 0;
        // The server read its clock about halfway through the exchange.
        const now = answer.serverTime + (performance.now() - asked) / 2000;
        this.token = answer.session;
        this.timeOfDay = ((now % SecondsPerDay) + SecondsPerDay) % SecondsPerDay;
        return 1;
      } catch (error) {
        return 0;
      } finally {
        clearTimeout(timer);
      }
    }

    // A run begins: what was offered for sending goes.
    runBegins() {
      this.sendButton.hidden = true;
      this.sendButton.classList.remove("offer");
    }

    // A game of the recorded run ended with its last ship: the run may be sent.
    gameOver() {
      this.served.then((served) => {
        if (!served) return;
        this.sendButton.hidden = false;
        this.sendButton.disabled = false;
        this.sendButton.classList.add("offer");
      });
    }

    // --- Send to the world table --------------------------------------------------------

    async send() {
      const bytes = this.runs.runBytes();
      if (!bytes) return this.runs.showNotice("There is no run to send yet.");
      this.sendButton.disabled = true;
      let response, answer;
      try {
        response = await fetch("/api/runs", { method: "POST", body: bytes, cache: "no-store",
                                              headers: { "Content-Type": "text/plain" } });
        answer = await response.json().catch(() => ({}));
      } catch (error) {
        this.sendButton.disabled = false;
        return this.runs.showNotice(`The world table cannot be reached (${error.message}).`);
      }
      if (response.status === 201) {
        this.sendButton.classList.remove("offer");
        this.runs.showNotice("");
        this.page.keysHint.textContent =
          `On the world table at rank ${answer.rank}, ${answer.score} points, ${answer.kind}` +
          (answer.notLive ? ` (not seeded live: ${answer.notLive})` : "");
        return;
      }
      if (response.status === 409) {
        this.sendButton.classList.remove("offer");
        this.page.keysHint.textContent = "This run is on the world table already";
        return;
      }
      // Refused: the reason, in the player's own words; a run that may be tried again
      // (the server busy or its database away) keeps its button.
      this.sendButton.disabled = response.status !== 429 && response.status < 500;
      this.runs.showNotice(`The world table did not take the run: ${answer.error || response.statusText}`);
    }
  }

  Module.world = new World(Module.web, Module.runs);
})();
