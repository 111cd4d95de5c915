// What the designer's browser tests share: their arguments (--name value),
// their checks counted and printed "ok" or "FAIL", their last line and exit
// status, puppeteer-core, and the Chromium they drive (VRL_CHROMIUM, or
// chromium on the PATH).
import fs from "node:fs";
import path from "node:path";

export const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));

// The checks of one test program; finish prints "NAME tests: passed" or
// "NAME tests: FAILED (...)" and exits with the status that says the same.
export function checks(name) {
  let failures = 0;
  return {
    check(ok, what) {
      console.log((ok ? "ok   " : "FAIL ") + what);
      if (!ok) failures += 1;
    },
    failures: () => failures,
    finish(error) {
      if (error) console.log(String(error.stack || error));
      console.log(failures === 0 && !error ? `${name} tests: passed`
                                           : `${name} tests: FAILED (${failures} checks${error ? ", and an error" : ""})`);
      process.exit(failures === 0 && !error ? 0 : 1);
    },
  };
}

// puppeteer-core, or null when it is not installed.
export async function loadPuppeteer() {
  try {
    return (await import("puppeteer-core")).default;
  } catch {
    return null;
  }
}
export const puppeteerMissing = "puppeteer-core is not installed in designer/tests: run ./install-deps.sh --tests";

export function findChromium() {
  if (process.env.VRL_CHROMIUM) return process.env.VRL_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error("no chromium on the PATH (set VRL_CHROMIUM)");
}
