// vornex.js: Prolog answers from Vornex for a web page. No build step, no dependencies:
//   <script src="vornex.js"></script>
//   const answer = await vornex.query("demo.Prolog", "?- grandparent(tom, X).", { limit: 10 });
//   answer.answers  -> [{ X: "ann" }, { X: "pat" }]   (values as the console writes them)
// The promise holds the service's JSON answer: { ok, answers, printout, total, more, time_ms }.
// An error answer (a syntax error, the time limit, a missing file, ...) rejects it with a
// vornex.VornexError carrying the service's message, kind, HTTP status and printout; a network
// failure (or a call from an origin the service does not allow) with kind "network".
// Options: limit and offset (paging), signal (an AbortSignal, to cancel a running query), and
// endpoint (the service's address, "/goProlog" by default; another origin must be allowed by
// the service's VORNEX_ALLOWED_ORIGINS).
(function (global) {
  "use strict";

  class VornexError extends Error {
    constructor(message, kind, status, printout) {
      super(message);
      this.name = "VornexError";
      this.kind = kind;          // "syntax", "run", "time_limit", "file", "request" or "network"
      this.status = status;      // the HTTP status, 0 when no answer came
      this.printout = printout;  // what the query printed before the error
    }
  }

  async function query(program, text, options = {}) {
    const form = new URLSearchParams();
    form.set("format", "json");
    form.set("myPrologFile", program);
    form.set("myQuery", text);
    if (options.limit !== undefined) form.set("limit", String(options.limit));
    if (options.offset !== undefined) form.set("offset", String(options.offset));
    let response;
    try {
      response = await fetch(options.endpoint || vornex.endpoint, {
        method: "POST",
        body: form,
        headers: { Accept: "application/json" },
        signal: options.signal,
      });
    } catch (e) {
      if (e && e.name === "AbortError") throw e;
      throw new VornexError("the service could not be reached: " + e.message, "network", 0, "");
    }
    let answer;
    try {
      answer = await response.json();
    } catch (e) {
      if (e && e.name === "AbortError") throw e;
      throw new VornexError("the service's answer is not JSON (status " + response.status + ")", "network",
                            response.status, "");
    }
    if (answer.error) {
      throw new VornexError(answer.error.message, answer.error.kind, response.status, answer.printout || "");
    }
    return answer;
  }

  const vornex = { query, VornexError, endpoint: "/goProlog" };
  global.vornex = vornex;
})(typeof window !== "undefined" ? window : globalThis);
