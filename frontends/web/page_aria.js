// What a screen reader reads of the game, built into tarnwick.js after page_runs.js
// (--pre-js): the text screens mirrored row by row into the page's live region (#speech) as
// the program shows them (web_main.cpp gives each screen as it should be read, and nothing
// of a pit in play), each row its own element so that only the rows that changed are read
// out: a new screen whole, a name as it is typed.
"use strict";

(function () {
  const Rows = 25;

  class Speech {
    constructor(region) {
      this.rows = [];
      for (let i = 0; i < Rows; ++i) this.rows.push(region.appendChild(document.createElement("div")));
      this.spoken = "";
    }

    // A screen shown: its rows to read, "\n" between them; "" for a pit in play, which
    // empties the region (what leaves it is not read out).
    shown(text) {
      if (text === this.spoken) return;
      this.spoken = text;
      const lines = text === "" ? [] : text.split("\n");
      this.rows.forEach((row, i) => {
        const line = lines[i] || "";
        if (row.textContent !== line) row.textContent = line;
      });
    }
  }

  Module.speech = new Speech(document.getElementById("speech"));
})();
