// The designer page in a real browser (Debian's Chromium, headless, driven
// by puppeteer-core): its first results are `vrl --json` to the byte on
// every bundled example and on a 60-note, 200-hole description; a diameter
// typed into its field and a fingering circle clicked give the results of
// `vrl --json` on the description so edited, and the downloaded description
// is that description; the page fetches nothing; it is usable at 400 px;
// and the update after an input is timed.
//
//   node designer_test.mjs --vrl build/vrl --source . --work build/designer/test
//
// The browser is VRL_CHROMIUM, or chromium on the PATH. The last line is
// "designer tests: passed" or "designer tests: FAILED (...)", and the exit
// status says the same.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith("--") ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const vrl = path.resolve(args.vrl);
const source = path.resolve(args.source);
const work = path.resolve(args.work);

let failures = 0;
function check(ok, what) {
  if (ok) { console.log("ok   " + what); return; }
  failures += 1;
  console.log("FAIL " + what);
}
function finish(error) {
  if (error) console.log(String(error.stack || error));
  console.log(failures === 0 && !error ? "designer tests: passed" : `designer tests: FAILED (${failures} checks${error ? ", and an error" : ""})`);
  process.exit(failures === 0 && !error ? 0 : 1);
}

let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch {
  finish(new Error("puppeteer-core is not installed in designer/tests: run ./install-deps.sh --tests"));
}

function findChromium() {
  if (process.env.VRL_CHROMIUM) return process.env.VRL_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error("no chromium on the PATH (set VRL_CHROMIUM)");
}

// Runs vrl in dir on its vrl.dat: the JSON text and the page's path.
function runVrl(dir, withPage) {
  const out = ["--input", "vrl.dat", "--report", "vrl.out", "--degree", "0", "--quiet", "--json", "results.json"];
  if (withPage) out.push("--designer", "page.html");
  execFileSync(vrl, out, { cwd: dir, stdio: ["ignore", "ignore", "inherit"] });
  return fs.readFileSync(path.join(dir, "results.json"), "utf8");
}

// 60 degrees and 200 holes, each degree opening some more of them.
function bigDescription() {
  const holes = 200, degrees = 60;
  const list = (f) => Array.from({ length: holes }, (_, i) => f(i)).join(" ");
  const rows = Array.from({ length: degrees }, (_, k) => list((i) => (i < k * 3 ? 0 : 1))).join("\n");
  return ["Sixty degrees over two hundred holes, a size test", " air", "1.2 1.4 101325. 0. 0. 0. 0.",
    " VINT", "2.5E-4", " NTROU", String(holes), " DTROU", list((i) => (0.002 + 0.00001 * i).toPrecision(6)),
    " LBRUTE", list(() => "0.003"), " KTROU", list(() => "1"), " RREF", list(() => "0.003"), " DIAPAS", "440.",
    " NTESS IDECAL", degrees + " 0", " DOIGTE", rows, " DCOL LCOL DLEMB0 SEMB", "0.006 0.003 0. 2.7E-5",
    " IANCHE GAIN PHASE BJET LJET", " KJET HJET VJET DVJET LEVRES PAREMB",
    "0 1. 0. 0.006 0.0045 0.5 0.001 25. 5. 0.02 0.", ""].join("\n");
}

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const cases = [];
for (const name of fs.readdirSync(path.join(source, "examples")).sort()) {
  const dat = path.join(source, "examples", name, "vrl.dat");
  if (fs.existsSync(dat)) cases.push({ name, text: fs.readFileSync(dat) });
}
cases.push({ name: "holes200_notes60", text: Buffer.from(bigDescription()) });

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vrl-designer-profile-"));
const browserArgs = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile];
if (process.getuid && process.getuid() === 0) browserArgs.push("--no-sandbox");
let browser;
try {
  browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: browserArgs, userDataDir: profile });

  // A page opened on a file, with every request, console error and page
  // error noted.
  async function open(file, width) {
    const page = await browser.newPage();
    await page.setViewport({ width, height: 900 });
    const seen = { requests: [], errors: [] };
    page.on("request", (r) => seen.requests.push(r.url()));
    page.on("console", (m) => { if (m.type() === "error") seen.errors.push(m.text().slice(0, 300)); });
    page.on("pageerror", (e) => seen.errors.push(String(e)));
    const url = pathToFileURL(file).href;
    const t0 = Date.now();
    await page.goto(url, { waitUntil: "load" });
    await page.evaluate(() => window.vrlDesigner.ready);
    return { page, seen, url, openMs: Date.now() - t0 };
  }

  for (const c of cases) {
    const dir = path.join(work, c.name);
    fs.mkdirSync(dir);
    fs.writeFileSync(path.join(dir, "vrl.dat"), c.text);
    const expected = runVrl(dir, true);
    const pageFile = path.join(dir, "page.html");
    const size = fs.statSync(pageFile).size;
    const { page, seen, url, openMs } = await open(pageFile, 1280);
    check((await page.evaluate(() => window.vrlDesigner.results())) === expected, `${c.name}: the first results are vrl --json's`);
    check(seen.requests.every((u) => u === url), `${c.name}: no request besides the page (${seen.requests.length})`);
    check(seen.errors.length === 0, `${c.name}: no console error ${seen.errors.join(" | ")}`);
    check(size < 1.5e6, `${c.name}: the page is ${size} bytes`);
    console.log(`     ${c.name}: opened in ${openMs} ms`);
    if (c.name !== "holes200_notes60") check(openMs < 1000, `${c.name}: opens in under 1 s`);
    await page.close();
  }

  // Edits on the 12-hole example: a diameter typed in mm, a circle clicked.
  {
    const dir = path.join(work, "transverse12");
    const original = fs.readFileSync(path.join(dir, "vrl.dat"), "latin1");
    const { page, seen } = await open(path.join(dir, "page.html"), 1280);
    const downloads = path.join(work, "downloads");
    fs.mkdirSync(downloads);
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });

    await page.click("#DTROU-2", { clickCount: 3 });
    await page.keyboard.press("Backspace");
    await page.type("#DTROU-2", "3.1");
    await page.keyboard.press("Tab");
    // DO5 is the fourth row: its second hole goes from open to closed.
    await page.click("#notes tbody tr:nth-child(4) td.fingers button:nth-child(2)");

    const edited = original
      .replace("0.0029612205 0.003668823", "0.0031 0.003668823")
      .replace("0 0 1 1 1 1 1 1 1 1 1 1   DO5", "0 1 1 1 1 1 1 1 1 1 1 1   DO5");
    check(edited !== original, "the edited description differs from the original");
    const editedDir = path.join(work, "transverse12_edited");
    fs.mkdirSync(editedDir);
    fs.writeFileSync(path.join(editedDir, "vrl.dat"), edited, "latin1");
    const expected = runVrl(editedDir, false);
    const results = await page.evaluate(() => window.vrlDesigner.results());
    check(results === expected, "after typing a diameter and clicking a circle: vrl --json of the edited description");
    check((await page.evaluate(() => window.vrlDesigner.descriptionText())) === edited, "descriptionText() is the edited description");

    await page.click("#download-description");
    await page.click("#download-results");
    const wait = async (file) => {
      for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
      return fs.existsSync(file) ? fs.readFileSync(file, "latin1") : null;
    };
    check((await wait(path.join(downloads, "vrl.dat"))) === edited, "the downloaded description, named after the original, is the edited one");
    check((await wait(path.join(downloads, "vrl.json"))) === expected, "the downloaded results are vrl --json's");

    // Undo twice is the original again; redo brings the edits back.
    await page.click("#undo");
    await page.click("#undo");
    check((await page.evaluate(() => window.vrlDesigner.descriptionText())) === original, "two undos: the original text");
    await page.keyboard.down("Control"); await page.keyboard.press("y"); await page.keyboard.press("y"); await page.keyboard.up("Control");
    check((await page.evaluate(() => window.vrlDesigner.results())) === expected, "two redos (Ctrl+Y): the edits again");
    // A circle operated from the keyboard.
    await page.focus("#notes tbody tr:nth-child(1) td.fingers button:nth-child(1)");
    await page.keyboard.press("Space");
    check((await page.evaluate(() => window.vrlDesigner.state().DOIGTE[0][0])) === 0, "Space on a circle opens its hole");
    await page.click("#reset");
    check((await page.evaluate(() => window.vrlDesigner.descriptionText())) === original, "reset: the original text");

    // The update after an input: set, evaluate the 21 notes, redraw.
    const timing = await page.evaluate(() => {
      const d = window.vrlDesigner;
      const values = ["0.0029", "0.0031"];
      d.set("DTROU", 2, values[0]);
      const n = 200;
      let evaluation = 0;
      const t0 = performance.now();
      for (let i = 0; i < n; ++i) {
        d.set("DTROU", 2, values[i % 2]);
        evaluation += d.timing().evaluation;
      }
      return { update: (performance.now() - t0) / n, evaluation: evaluation / n };
    });
    console.log(`     re-evaluation after an input (21 notes, the module's evaluation and JSON text): ${timing.evaluation.toFixed(3)} ms`);
    console.log(`     whole update after an input (with the redraw of the page): ${timing.update.toFixed(3)} ms`);
    check(timing.evaluation < 2, "the re-evaluation takes under 2 ms");
    check(timing.update < 16, "the whole update fits in a frame");
    check(seen.errors.length === 0, "no console error while editing " + seen.errors.join(" | "));
    await page.close();
  }

  // Screenshots: not blank; at 400 px the controls come before the chart
  // and nothing runs off the side.
  for (const width of [1280, 400]) {
    const { page } = await open(path.join(work, "transverse12", "page.html"), width);
    const shot = path.join(work, `designer-${width}.png`);
    const png = await page.screenshot({ path: shot, fullPage: width === 400 });
    const colours = await page.evaluate(async (data) => {
      const img = new Image();
      img.src = "data:image/png;base64," + data;
      await img.decode();
      const canvas = document.createElement("canvas");
      canvas.width = img.width; canvas.height = img.height;
      const g = canvas.getContext("2d");
      g.drawImage(img, 0, 0);
      const px = g.getImageData(0, 0, img.width, img.height).data;
      const seen = new Set();
      for (let i = 0; i < px.length && seen.size < 50; i += 4 * 97) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
      return seen.size;
    }, Buffer.from(png).toString("base64"));
    check(colours >= 10, `screenshot at ${width} px is not blank (${colours} colours sampled)`);
    const layout = await page.evaluate(() => ({
      controls: { bottom: document.getElementById("controls").getBoundingClientRect().bottom },
      chart: { top: document.getElementById("tuning-chart").getBoundingClientRect().top },
      scroll: document.documentElement.scrollWidth,
    }));
    if (width === 400) {
      check(layout.controls.bottom <= layout.chart.top,
            `at 400 px the controls are above the chart (${layout.controls.bottom} <= ${layout.chart.top})`);
      check(layout.scroll <= 400, `at 400 px nothing runs off the side (${layout.scroll} px)`);
    }
    await page.close();
  }
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
  finish();
} catch (error) {
  if (browser) await browser.close().catch(() => {});
  fs.rmSync(profile, { recursive: true, force: true });
  finish(error);
}
