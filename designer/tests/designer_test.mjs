// The designer page in a real browser (Debian's Chromium, headless, driven
// by puppeteer-core): its first results are `vrl --json` to the byte on
// every bundled example and on a 60-note, 200-hole description; a diameter
// typed into its field and a fingering circle clicked give the results of
// `vrl --json` on the description so edited, and the downloaded description
// is that description; a temperament on a tonic chosen in the page, and a
// targets file and a temperament given to vrl --designer, give the results
// of `vrl --json` with the same options, and the controls of both work from
// the keyboard; the temperaments offered are those vrl knows; the tuning
// chart and every reactance chart, drawn by the module at the static
// page's widths, are those of `vrl --html` for the same description and
// targets to the byte, and the page shows the module's charts at their
// boxes' width; the reactance chart follows the note pointed at (in the
// table or the tuning chart) or focused; Play schedules the predicted pitch,
// then the target, from a click, Enter and Space; the unit choice moves the
// fields' numbers by their power of ten and leaves the results, and a value
// typed in m³ or m² is vrl's; a description in millimetres given to
// vrl --designer --unit mm (or read in mm by the page's choice) shows its
// own numbers in mm, has vrl --unit mm's results, and a 3.5 typed into a
// hole's mm field is written 3.5; the warning column says what the static
// page's says; the sliders, from the arrow keys and dragged,
// move their fields and the results as vrl sees the values, and undo, redo
// and reset bring the earlier results back to the bit; the page fetches
// nothing; it is usable at 400 px (every cell of the table in sight, the
// charts' labels at their size, apart); a title, a file name and a
// targets file's name that are not UTF-8 start the page with its table
// full, shown as the JSON shows them, and the description downloaded is
// the file's bytes; a page whose module throws or refuses the description
// says why in words; and the update after an input is timed.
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

import { args, checks, findChromium, loadPuppeteer, puppeteerMissing } from "./harness.mjs";

const vrl = path.resolve(args.vrl);
const source = path.resolve(args.source);
const work = path.resolve(args.work);

const { check, finish } = checks("designer");
const puppeteer = await loadPuppeteer();
if (puppeteer === null) finish(new Error(puppeteerMissing));

// Runs vrl in dir on its vrl.dat, with more options if given: the JSON
// text (the page, if asked for, is dir's page.html).
function runVrl(dir, withPage, options = [], input = "vrl.dat") {
  const out = ["--input", input, "--report", "vrl.out", "--degree", "0", "--quiet", "--json", "results.json", ...options];
  if (withPage) out.push("--designer", "page.html");
  execFileSync(vrl, out, { cwd: dir, stdio: ["ignore", "ignore", "inherit"] });
  return fs.readFileSync(path.join(dir, "results.json"), "utf8");
}

// The charts of the static page vrl --html writes in dir for its vrl.dat
// with those options: {tuning, sweeps: [...]}, each the <svg> element's
// text as the page holds it.
function staticCharts(dir, options = []) {
  execFileSync(vrl, ["--input", "vrl.dat", "--report", "static.out", "--degree", "0", "--quiet", "--html", "static.html", ...options],
               { cwd: dir, stdio: ["ignore", "ignore", "inherit"] });
  const html = fs.readFileSync(path.join(dir, "static.html"), "utf8");
  const tuning = /<svg [^>]*id="tuning-chart"[^]*?<\/svg>\n/.exec(html);
  const sweeps = Array.from(html.matchAll(/<figure class="sweep"[^]*?<\/h3>\n(<svg [^]*?<\/svg>\n)<\/figure>/g), (m) => m[1]);
  return { tuning: tuning ? tuning[0] : "", sweeps };
}

// The designer's charts against the static page's: the tuning chart at the
// page's 960 units and each note's reactance chart at 440 are vrl --html's
// to the byte; the charts placed in the page are the module's at their
// boxes' width (the tuning chart with the pointer's columns over it).
async function sameCharts(page, dir, what, options = []) {
  const want = staticCharts(dir, options);
  const got = await page.evaluate((n) => ({
    tuning: window.vrlDesigner.tuningChart(960),
    sweeps: Array.from({ length: n }, (_, k) => window.vrlDesigner.sweepChart(k, 440)),
  }), want.sweeps.length);
  check(want.tuning !== "" && got.tuning === want.tuning,
        `${what}: the designer's tuning chart at 960 is vrl --html's (${got.tuning.length} and ${want.tuning.length} bytes)`);
  const differ = got.sweeps.map((svg, k) => (svg === want.sweeps[k] ? -1 : k)).filter((k) => k >= 0);
  check(want.sweeps.length > 0 && differ.length === 0,
        `${what}: each reactance chart at 440 is vrl --html's (${want.sweeps.length} notes; differ: ${differ.join(" ")})`);
  const placed = await page.evaluate(() => {
    const clean = (id) => {
      const svg = document.querySelector(`#${id} svg`).cloneNode(true);
      svg.querySelectorAll(".hit").forEach((e) => e.remove());
      return { svg, width: Number(svg.getAttribute("viewBox").split(" ")[2]) };
    };
    const tuning = clean("tuning-box"), sweep = clean("sweep-box");
    const parse = (text) => new DOMParser().parseFromString(text, "image/svg+xml").documentElement;
    const note = Number(document.querySelector("#notes tbody tr.current").rowIndex) - 1;
    return {
      tuning: tuning.svg.isEqualNode(parse(window.vrlDesigner.tuningChart(tuning.width))),
      sweep: sweep.svg.isEqualNode(parse(window.vrlDesigner.sweepChart(note, sweep.width))),
      widths: [tuning.width, sweep.width],
    };
  });
  check(placed.tuning && placed.sweep, `${what}: the page shows the module's charts at ${placed.widths.join(" and ")} units`);
}

// The pendant written in millimetres, as testing/tune_designs.h writes it
// (RHO in kg/mm³, PATM in kg/(mm·s²), volume in mm³, lengths in mm, the
// jet's speeds in mm/s: coherent units, the same cents), its tuned
// diameters with the point moved by three places.
function pendantInMillimetres(text) {
  const swaps = [["1.2 1.4 101325. 0. 0. 0. 0.", "1.2e-9 1.4 101.325 0. 0. 0. 0."], ["\n4.32E-5\n", "\n43200.\n"],
    ["0.0020394456 0.0029933027 0.004893699 0.009513659", "2.0394456 2.9933027 4.893699 9.513659"],
    ["0.003 0.003 0.003 0.003\n", "3. 3. 3. 3.\n"], ["0.003 0.003 0.003 0.003\n", "3. 3. 3. 3.\n"],
    ["0.007 0.003 0. 3.5E-5", "7. 3. 0. 35."], ["0 1. 0. 0.007 0.005 0.5 0.001 20. 0. 0. 0.", "0 1. 0. 7. 5. 0.5 1. 20000. 0. 0. 0."]];
  for (const [from, to] of swaps) {
    if (!text.includes(from)) throw new Error(`pendant4 no longer holds "${from}"`);
    text = text.replace(from, to);
  }
  return text;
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
  // error noted; init, if given, runs in the page before its own scripts.
  async function open(file, width, init) {
    const page = await browser.newPage();
    await page.setViewport({ width, height: 900 });
    if (init) await page.evaluateOnNewDocument(init);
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
    await sameCharts(page, dir, c.name);
    console.log(`     ${c.name}: opened in ${openMs} ms`);
    if (c.name !== "holes200_notes60") check(openMs < 1000, `${c.name}: opens in under 1 s`);
    if (c.name === "holes200_notes60") {
      // The re-evaluation of the largest description after an input: aimed
      // at 3 ms, failed only past three times that (a shared machine's load).
      const ms = await page.evaluate(() => {
        const d = window.vrlDesigner;
        const values = ["0.0021", "0.00211"];
        const n = 40;
        let evaluation = 0;
        for (let i = 0; i < n; ++i) {
          d.set("DTROU", 2, values[i % 2]);
          evaluation += d.timing().evaluation;
        }
        return evaluation / n;
      });
      console.log(`     ${c.name}: re-evaluation after an input (60 notes x 200 holes, the module's evaluation and JSON text): ${ms.toFixed(3)} ms`);
      check(ms > 0 && ms < 9, `${c.name}: re-evaluated in under 9 ms (${ms.toFixed(3)} ms)`);
    }
    // Temperaments chosen in the page: those of vrl --temperament --tonic,
    // and none again the first results.
    if (c.name !== "holes200_notes60") {
      for (const [name, tonic] of [["werckmeister3", "SOL"], ["meantone", "MIb"]]) {
        const got = await page.evaluate((n, t) => window.vrlDesigner.setTemperament(n, t), name, tonic);
        check(got === runVrl(dir, false, ["--temperament", name, "--tonic", tonic]),
              `${c.name}: ${name} on ${tonic} in the page is vrl --temperament ${name} --tonic ${tonic}`);
      }
      check((await page.evaluate(() => window.vrlDesigner.setTemperament(null))) === expected,
            `${c.name}: no temperament again: the first results`);
      check(seen.errors.length === 0, `${c.name}: no console error with temperaments ${seen.errors.join(" | ")}`);
    }
    await page.close();
  }

  // A fingering whose plain-run figure is the pole of the reactance: the
  // page's results are vrl's (no mode for the note), and the page says
  // that the report's figure is the pole.
  {
    const dir = path.join(work, "pendant4_pole");
    fs.mkdirSync(dir);
    const text = fs.readFileSync(path.join(source, "examples", "pendant4", "vrl.dat"), "latin1");
    check(text.includes("1 1 1 1   DO5"), "pendant4 still gives DO5 1111");
    fs.writeFileSync(path.join(dir, "vrl.dat"), text.replace("1 1 1 1   DO5", "0 0 0 1   DO5"), "latin1");
    const expected = runVrl(dir, true);
    const { page, seen } = await open(path.join(dir, "page.html"), 1280);
    check((await page.evaluate(() => window.vrlDesigner.results())) === expected, "pole: the first results are vrl --json's");
    const said = await page.evaluate(() => [...document.querySelectorAll("#pole-warnings li")].map((li) => li.textContent));
    check(said.length === 1 && said[0] === "degree 1 (DO): the plain run's 579.6 Hz is the pole of the reactance, not a mode; " +
          "the note has no mode in its sweep", "pole: the page says the report's figure is the pole: " + JSON.stringify(said));
    check(seen.errors.length === 0, "pole: no console error " + seen.errors.join(" | "));
    await page.close();
  }

  // Titles (and a file name) with bytes that are not UTF-8: a Latin-1
  // letter, a lone 0xFF, a sequence cut at the end of the title. The page
  // starts, its results are vrl --json's, every row of its table is
  // filled, it shows the title as the JSON gives it (each ill-formed part
  // as U+FFFD), and the downloaded description is the file's bytes.
  {
    const pendant = fs.readFileSync(path.join(source, "examples", "pendant4", "vrl.dat"));
    const firstLine = pendant.indexOf(0x0a);
    // The last one's description and targets file have names that are not
    // UTF-8 either.
    const titles = [
      ["latin1", Buffer.from("Ocarina en R\xe9 mineur", "latin1"), "vrl.dat", ""],
      ["lone_ff", Buffer.from("\xff", "latin1"), "vrl.dat", ""],
      ["cut", Buffer.concat([Buffer.from("Pendant "), Buffer.from([0xe2, 0x82])]), "R\xe9.dat", "cibles \xe9.csv"],
    ];
    for (const [name, title, input, targets] of titles) {
      const dir = path.join(work, "title_" + name);
      fs.mkdirSync(dir);
      const text = Buffer.concat([title, pendant.subarray(firstLine)]);
      const file = Buffer.from(input, "latin1");  // the name's own bytes
      fs.writeFileSync(Buffer.concat([Buffer.from(dir + path.sep), file]), text);
      if (targets) {
        fs.writeFileSync(Buffer.concat([Buffer.from(dir + path.sep), Buffer.from(targets, "latin1")]), "degree,target,weight\n1,DO5,1\n");
      }
      // The shell gives vrl the names' bytes as they are.
      const octal = (n) => n.replace("\xe9", "\\0351");
      execFileSync("sh", ["-c", "exec \"$0\" --input \"$(printf '%b' \"$1\")\" --report vrl.out --degree 0 --quiet " +
                                "--json results.json --designer page.html" + (targets ? " --targets \"$(printf '%b' \"$2\")\"" : ""),
                          vrl, octal(input), octal(targets)],
                   { cwd: dir, stdio: ["ignore", "ignore", "inherit"] });
      const expected = fs.readFileSync(path.join(dir, "results.json"), "utf8");
      const json = JSON.parse(expected);
      check(json.title.includes("\ufffd"), `title ${name}: the JSON shows the title with U+FFFD (${json.title})`);
      const { page, seen } = await open(path.join(dir, "page.html"), 1280);
      check((await page.evaluate(() => window.vrlDesigner.results())) === expected, `title ${name}: the first results are vrl --json's`);
      const shown = await page.evaluate(() => ({
        title: document.getElementById("title").textContent,
        input: document.getElementById("input-name").textContent,
        status: document.getElementById("status").textContent,
        targets: document.getElementById("targets-file").textContent,
        rows: Array.from(document.querySelectorAll("#notes tbody tr"), (tr) => Array.from(tr.cells, (td) => td.textContent)),
        bytes: Array.from(window.vrlDesigner.descriptionBytes()),
      }));
      check(shown.title === json.title && shown.input === json.input, `title ${name}: the page shows "${shown.title}" from "${shown.input}" as the JSON does`);
      check(shown.status === "", `title ${name}: no failure said (${shown.status})`);
      if (targets) {
        check(shown.targets.includes("cibles \ufffd.csv"), `title ${name}: the targets file's name is shown with U+FFFD (${shown.targets})`);
      }
      check(shown.rows.length === json.notes.length && shown.rows.every((cells, k) =>
              cells[0] === String(json.notes[k].degree) && cells[1] === json.notes[k].name && cells[2] !== "" && cells[2] !== "–"),
            `title ${name}: the table has a filled row for each of the ${json.notes.length} notes (${shown.rows.length})`);
      check(Buffer.from(shown.bytes).equals(text), `title ${name}: descriptionBytes() is the file's ${text.length} bytes`);
      const downloads = path.join(work, "downloads_title_" + name);
      fs.mkdirSync(downloads);
      const cdp = await page.createCDPSession();
      await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
      await page.click("#download-description");
      let got = null;
      for (let i = 0; i < 100 && got === null; ++i) {
        const files = fs.readdirSync(downloads).filter((f) => !f.endsWith(".crdownload"));
        if (files.length === 1) got = fs.readFileSync(path.join(downloads, files[0]));
        else await new Promise((r) => setTimeout(r, 50));
      }
      check(got !== null && got.equals(text), `title ${name}: the downloaded description is the file, byte for byte`);
      check(seen.errors.length === 0, `title ${name}: no console error ${seen.errors.join(" | ")}`);
      await page.close();
    }

    // A module call that throws (as a C++ exception leaving the module
    // does, a bare number): the page starts, and says in words that it has
    // no results. A description the module refuses: the page says why,
    // and ready rejects with that text.
    const dir = path.join(work, "title_latin1");
    const failing = () => {
      let made;
      Object.defineProperty(window, "createVrlModule", {
        configurable: true,
        set: (f) => { made = f; },
        get: () => async (...a) => {
          const M = await made(...a);
          M._designer_evaluate = () => { throw 5251832; };
          return M;
        },
      });
    };
    {
      const { page } = await open(path.join(dir, "page.html"), 1280, failing);
      const said = await page.evaluate(() => [document.getElementById("status").textContent, document.getElementById("summary").textContent]);
      check(said[0] === "No results: an internal error of the page (5251832)" && said[1] === said[0],
            `an evaluation that throws is said in words: ${JSON.stringify(said)}`);
      await page.close();
    }
    {
      const html = fs.readFileSync(path.join(dir, "page.html"), "latin1");
      const broken = html.replace(/(id="vrl-description"[^>]*>)[^<]*/, "$1" + Buffer.from("a title alone\n").toString("base64"));
      check(broken !== html, "the page's description replaced");
      fs.writeFileSync(path.join(dir, "broken.html"), broken, "latin1");
      const page = await browser.newPage();
      await page.goto(pathToFileURL(path.join(dir, "broken.html")).href, { waitUntil: "load" });
      const rejected = await page.evaluate(() => window.vrlDesigner.ready.then(() => "ready", (e) => (e instanceof Error ? e.message : typeof e)));
      const status = await page.$eval("#status", (e) => e.textContent);
      check(rejected.startsWith("This page cannot show the description: vrl.dat") && status === rejected,
            `a description the module refuses: ready rejects with "${rejected}", and the page says it`);
      await page.close();
    }
  }

  // Targets given to vrl --designer: the page starts with them, the
  // temperament chosen in it afterwards fills the degrees the file leaves.
  {
    const diatonic = path.join(source, "examples", "diatonic6");
    const dir = path.join(work, "diatonic6_targets");
    fs.mkdirSync(dir);
    fs.copyFileSync(path.join(diatonic, "vrl.dat"), path.join(dir, "vrl.dat"));
    fs.copyFileSync(path.join(diatonic, "targets.csv"), path.join(dir, "targets.csv"));
    const expected = runVrl(dir, true, ["--targets", "targets.csv"]);
    const { page, seen } = await open(path.join(dir, "page.html"), 1280);
    check((await page.evaluate(() => window.vrlDesigner.results())) === expected,
          "diatonic6 with --targets targets.csv: the first results are vrl --json's");
    const got = await page.evaluate(() => window.vrlDesigner.setTemperament("just", "RE"));
    check(got === runVrl(dir, false, ["--targets", "targets.csv", "--temperament", "just", "--tonic", "RE"]),
          "diatonic6: just on RE chosen in the page beside the file is vrl's");
    check(seen.errors.length === 0, "diatonic6 with targets: no console error " + seen.errors.join(" | "));
    await page.close();
  }
  {
    // Rows of every kind, a weight 0, and a comment that would end the
    // page's script if it were not escaped.
    const dir = path.join(work, "transverse12_targets");
    fs.mkdirSync(dir);
    fs.copyFileSync(path.join(source, "examples", "transverse12", "vrl.dat"), path.join(dir, "vrl.dat"));
    const targetsCsv = "# </script><!-- a maker's note\ndegree,target,weight\n1,LA4,1\n3,494.5Hz,2\n5,-13.7c,1\n7,,0\n";
    fs.writeFileSync(path.join(dir, "my targets.csv"), targetsCsv);
    const options = ["--targets", "my targets.csv", "--temperament", "kirnberger3", "--tonic", "RE"];
    const expected = runVrl(dir, true, options);
    const html = fs.readFileSync(path.join(dir, "page.html"), "latin1");
    check(!html.includes("</script><!--"), "the targets file is embedded escaped");
    const { page, seen } = await open(path.join(dir, "page.html"), 1280);
    check((await page.evaluate(() => window.vrlDesigner.results())) === expected,
          "transverse12 with a targets file and kirnberger3 on RE: the first results are vrl --json's");
    check((await page.$eval("#temperament", (e) => e.value)) === "kirnberger3" && (await page.$eval("#tonic", (e) => e.value)) === "2",
          "the controls show the temperament and the tonic vrl was given");
    await sameCharts(page, dir, "transverse12 with a targets file and kirnberger3 on RE", options);
    // The temperaments offered are the library's: those vrl names when it
    // refuses one, in its order, after "none".
    let refusal = "";
    try {
      execFileSync(vrl, ["--input", "vrl.dat", "--report", "x.out", "--temperament", "nope"], { cwd: dir, stdio: "pipe" });
    } catch (e) { refusal = String(e.stderr); }
    const known = /\(known: ([^)]*)\)/.exec(refusal);
    const offered = await page.evaluate(() => ({
      list: window.vrlDesigner.temperaments(),
      options: Array.from(document.querySelectorAll("#temperament option"), (o) => o.value),
    }));
    const names = offered.list.map((t) => t[0]);
    check(known && names.join(", ") === ", " + known[1] && offered.options.join(", ") === names.join(", ") &&
          offered.list.slice(1).every((t) => t[2].length === 12 && t[2][0] === 0),
          `the temperaments offered are vrl's (${names.join(", ")}; vrl: ${known && known[1]})`);
    const werckmeister = offered.list.find((t) => t[0] === "werckmeister3");
    check(werckmeister && werckmeister[1] === "Werckmeister III", "the list names werckmeister3 Werckmeister III");
    const got = await page.evaluate(() => window.vrlDesigner.setTemperament("vallotti", "LA"));
    check(got === runVrl(dir, false, ["--targets", "my targets.csv", "--temperament", "vallotti", "--tonic", "LA"]),
          "vallotti on LA chosen in the page: the file's rows keep precedence, as in vrl");
    const none = await page.evaluate(() => window.vrlDesigner.setTemperament(""));
    check(none === runVrl(dir, false, ["--targets", "my targets.csv"]), "no temperament: the file's targets alone, as vrl --targets");
    const downloads = path.join(work, "downloads_targets");
    fs.mkdirSync(downloads);
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    await page.click("#download-results");
    const file = path.join(downloads, "vrl.json");
    for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
    check(fs.existsSync(file) && fs.readFileSync(file, "utf8") === none, "the downloaded results are those of vrl --targets");
    // The table shows the target used and the chart's hint says which.
    const shown = await page.evaluate(() => ({
      target: document.querySelector("#notes tbody tr:nth-child(3) td:nth-child(3)").textContent,
      cents: document.querySelector("#notes tbody tr:nth-child(3) td:nth-child(5)").textContent,
      hint: document.getElementById("tuning-hint").textContent,
    }));
    const third = JSON.parse(none).notes[2];
    check(shown.target.startsWith("494.50"), `degree 3's target is the file's 494.5 Hz (${shown.target})`);
    check(shown.target.includes("file"), `degree 3's target is marked as the file's (${shown.target})`);
    check(shown.cents.replace("−", "-") === (third.target.cents > 0 ? "+" : "") + third.target.cents.toFixed(1),
          `degree 3's cents are against that target (${shown.cents})`);
    check(shown.hint.includes("my targets.csv"), `the chart's hint names the targets file (${shown.hint})`);
    check(seen.errors.length === 0, "transverse12 with targets: no console error " + seen.errors.join(" | "));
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
    // The evaluation is aimed at 0.25 ms and fails only past three times
    // that (a shared machine's load moves it); the whole update is a figure
    // for docs/designer.md (aimed at one frame), checked to be measured.
    check(timing.evaluation > 0 && timing.update >= timing.evaluation, "the update's timings were measured");
    check(timing.evaluation < 0.75, `the re-evaluation of 21 notes in under 0.75 ms (${timing.evaluation.toFixed(3)} ms)`);

    // The temperament and the tonic from the keyboard: the focus moved to
    // each and an arrow pressed, each change judged as vrl judges it.
    const dir12 = path.join(work, "transverse12");
    await page.evaluate(() => window.vrlDesigner.reset());
    await page.focus("#temperament");
    await page.keyboard.press("ArrowDown");
    const picked = await page.$eval("#temperament", (e) => e.value);
    check(picked === "equal", `ArrowDown on the temperament chooses the next one (${picked})`);
    check((await page.evaluate(() => window.vrlDesigner.results())) === runVrl(dir12, false, ["--temperament", "equal"]),
          "equal chosen from the keyboard: vrl --temperament equal");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Tab");
    check((await page.evaluate(() => document.activeElement.id)) === "tonic", "Tab goes from the temperament to the tonic");
    const before = Number(await page.$eval("#tonic", (e) => e.value));
    await page.keyboard.press("ArrowDown");
    const tonic = ["DO", "DO#", "RE", "RE#", "MI", "FA", "FA#", "SOL", "SOL#", "LA", "LA#", "SI"][(before + 1) % 12];
    check(Number(await page.$eval("#tonic", (e) => e.value)) === (before + 1) % 12, `ArrowDown on the tonic: ${tonic}`);
    check((await page.evaluate(() => window.vrlDesigner.results())) ===
            runVrl(dir12, false, ["--temperament", "pythagorean", "--tonic", tonic]),
          `pythagorean on ${tonic} from the keyboard: vrl's`);

    // The re-evaluation with a temperament's targets.
    const tempered = await page.evaluate(() => {
      const d = window.vrlDesigner;
      d.setTemperament("werckmeister3", "SOL");
      const values = ["0.0029", "0.0031"];
      const n = 200;
      let evaluation = 0;
      for (let i = 0; i < n; ++i) {
        d.set("DTROU", 2, values[i % 2]);
        evaluation += d.timing().evaluation;
      }
      return evaluation / n;
    });
    console.log(`     re-evaluation after an input with werckmeister3's targets: ${tempered.toFixed(3)} ms`);
    check(tempered > 0, "the re-evaluation with a temperament was timed");
    check(seen.errors.length === 0, "no console error while editing " + seen.errors.join(" | "));
    await page.close();
  }

  // The other controls a maker works, on the 12-hole example: the reactance
  // chart of the note pointed at, the Play buttons (Web Audio, recorded by
  // an AudioContext that notes every tone before it sounds it), the unit
  // choice and the sliders, with undo, redo and reset after them.
  {
    const dir = path.join(work, "transverse12");
    const originalText = fs.readFileSync(path.join(dir, "vrl.dat"), "latin1");
    const first = runVrl(dir, false);
    const notes = JSON.parse(first).notes;
    // vrl --json on the description with some of its texts replaced.
    let edits = 0;
    const vrlEdited = (pairs) => {
      let text = originalText;
      for (const [from, to] of pairs) {
        if (!text.includes(from)) throw new Error(`transverse12 has no "${from}" to replace`);
        text = text.replace(from, to);
      }
      const d = path.join(work, `transverse12_controls${++edits}`);
      fs.mkdirSync(d);
      fs.writeFileSync(path.join(d, "vrl.dat"), text, "latin1");
      return runVrl(d, false);
    };
    const recordTones = () => {
      window.tonesPlayed = [];
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        createOscillator() {
          const osc = super.createOscillator();
          const start = osc.start.bind(osc), stop = osc.stop.bind(osc);
          const tone = { hz: null, type: null, start: null, stop: null, now: this.currentTime };
          window.tonesPlayed.push(tone);
          osc.start = (when) => { tone.hz = osc.frequency.value; tone.type = osc.type; tone.start = when; start(when); };
          osc.stop = (when) => { tone.stop = when; stop(when); };
          return osc;
        }
      };
    };
    const { page, seen } = await open(path.join(dir, "page.html"), 1280, recordTones);
    const results = () => page.evaluate(() => window.vrlDesigner.results());
    const row = (k) => `#notes tbody tr:nth-child(${k + 1})`;

    // The reactance chart follows the pointer and the focus: its title names
    // the note, its curve is that note's sweep, the target dashed, the
    // sounding pitch marked on the zero line.
    const sweepShown = () => page.evaluate(() => {
      const chart = document.getElementById("sweep-box");
      const pieces = Array.from(chart.querySelectorAll("polyline.curve"), (p) => p.getAttribute("points"));
      return {
        title: document.getElementById("sweep-note").textContent,
        d: pieces.join(" "),
        points: pieces.reduce((sum, p) => sum + p.split(" ").length, 0) + chart.querySelectorAll("circle.curve-dot").length,
        dashed: chart.querySelectorAll("line.target-line").length,
        sounding: chart.querySelectorAll("circle.mode-mark").length,
        current: Array.from(document.querySelectorAll("#notes tbody tr")).findIndex((tr) => tr.classList.contains("current")),
      };
    });
    const curves = [];
    for (const [k, how] of [[4, "pointer on the row"], [12, "pointer on the row"], [15, "pointer on the tuning chart's mark"],
                            [7, "focus on a circle of the row"]]) {
      // (the pointer moved off the notes first: the focus scrolls the page,
      // and a row that comes under the pointer takes the chart)
      if (how.startsWith("focus")) { await page.mouse.move(2, 2); await page.focus(`${row(k)} td.fingers button:nth-child(1)`); }
      else if (how.includes("chart")) await page.hover(`#tuning-box [data-note="${k}"]`);
      else await page.hover(`${row(k)} td.name`);
      const shown = await sweepShown();
      const sweep = await page.evaluate((k) => window.vrlDesigner.sweep(k), k);
      const n = notes[k];
      const what = `${how}, ${n.name} (degree ${n.degree})`;
      check(shown.title === `${n.name} (degree ${n.degree})` && shown.current === k,
            `${what}: the reactance chart is titled "${shown.title}" and its row is marked (${shown.current})`);
      const drawn = sweep.omega.filter((w, i) => w !== null && sweep.react[i] !== null).length;
      check(drawn > 50 && shown.points === drawn, `${what}: the curve is the note's sweep (${shown.points} of ${drawn} points)`);
      check(shown.dashed === 1 && shown.sounding === 1, `${what}: the target dashed, the sounding pitch marked (${shown.dashed}, ${shown.sounding})`);
      curves.push(shown.d);
      if (k === 12) await page.screenshot({ path: path.join(work, "designer-hover.png") });
    }
    check(new Set(curves).size === curves.length, "each note pointed at draws its own curve");

    // Play: the predicted pitch, then the target, from a click, Enter and
    // Space, with the target the note is judged against (a temperament's).
    const tones = () => page.evaluate(() => window.tonesPlayed);
    const heard = async (k, press) => {
      const before = (await tones()).length;
      await press();
      for (let i = 0; i < 20 && (await tones()).length < before + 2; ++i) await new Promise((r) => setTimeout(r, 10));
      return (await tones()).slice(before);
    };
    const judged = async () => JSON.parse(await results()).notes;
    const plays = [
      [4, "a click", () => page.click(`${row(4)} button.play`)],
      [12, "Enter", async () => { await page.focus(`${row(12)} button.play`); await page.keyboard.press("Enter"); }],
      [3, "Space", async () => {
        // from the foot of the page, so that the focus scrolls back up
        await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
        await page.focus(`${row(3)} button.play`);
        await page.keyboard.press("Space");
      }],
      [9, "a click, against meantone on DO", async () => {
        await page.evaluate(() => window.vrlDesigner.setTemperament("meantone", "DO"));
        await page.click(`${row(9)} button.play`);
      }],
    ];
    for (const [k, how, press] of plays) {
      const got = await heard(k, press);
      const n = (await judged())[k];
      const target = n.target ? n.target.hz : n.target_hz;
      const said = got.map((t) => `${t.hz} Hz at ${t.start}`).join(", ");
      check(got.length === 2 && got[0].hz === Math.fround(n.sounding_hz) && got[1].hz === Math.fround(target),
            `Play on ${n.name} by ${how}: ${n.sounding_hz} Hz then ${target} Hz (${said})`);
      check(got.length === 2 && got.every((t) => t.type === "sine" && t.start >= t.now && t.stop > t.start) &&
              got[1].start >= got[0].stop,
            `Play on ${n.name} by ${how}: the two tones scheduled one after the other`);
      if (how === "Space") {
        // the reactance chart stays in sight over the table: the button
        // the focus went to is below it, not hidden under it
        const place = await page.evaluate((selector) => ({
          button: document.querySelector(selector).getBoundingClientRect().top,
          chart: document.querySelector("section.sweep").getBoundingClientRect().bottom,
        }), `${row(k)} button.play`);
        check(place.button >= place.chart, `the Play button focused on ${n.name} is below the reactance chart (${place.button} >= ${place.chart})`);
      }
    }
    check(Math.fround(notes[9].target_hz) !== (await judged())[9].target.hz, "meantone's target is not the equal-tempered one");
    await page.evaluate(() => window.vrlDesigner.setTemperament(null));
    check(seen.errors.length === 0, "no console error while pointing and playing " + seen.errors.join(" | "));

    // The unit choice: the fields' numbers move by the unit's power of ten,
    // the results stay; a value typed in m³ or m² is the description's.
    const fields = () => page.$$eval("#values .value", (rows) => rows.map((r) => ({
      id: r.querySelector("input[type=text]").id, value: r.querySelector("input[type=text]").value,
      unit: r.querySelector(".unit").textContent })));
    const powers = { DIAPAS: 0, VINT: 6, SEMB: 6, DTROU: 3 };
    const siUnits = { DIAPAS: "Hz", VINT: "m³", SEMB: "m²", DTROU: "m" };
    const inMaker = await fields();
    const summary = await page.$eval("#summary", (e) => e.textContent);
    await page.select("#units", "file");
    const inSi = await fields();
    const kind = (f) => f.id.split("-")[0];
    const moved = inSi.filter((f, i) => Number(f.value) !== Number(inMaker[i].value + "e-" + powers[kind(f)]) || f.unit !== siUnits[kind(f)]);
    check(inSi.length === 15 && moved.length === 0,
          `in m, m³, m² every field is its mm, cm³, mm² number moved by its power of ten (${moved.map((f) => f.id + " " + f.value).join(", ")})`);
    check(inSi.find((f) => f.id === "VINT-0").value === "0.000054" && inMaker.find((f) => f.id === "VINT-0").value === "54",
          "the volume: 54 cm³ is 0.000054 m³");
    check((await results()) === first && (await page.$eval("#summary", (e) => e.textContent)) === summary,
          "the unit choice leaves the results as they were");
    const typeInto = async (id, text) => {
      await page.click("#" + id, { clickCount: 3 });
      await page.keyboard.press("Backspace");
      await page.type("#" + id, text);
      await page.keyboard.press("Tab");
    };
    await typeInto("VINT-0", "0.0000561");
    await typeInto("SEMB-0", "2.9e-5");
    const typedSi = vrlEdited([["5.4E-5", "0.0000561"], ["0. 2.7E-5", "0. 0.000029"]]);
    check((await results()) === typedSi, "0.0000561 m³ and 2.9e-5 m² typed: vrl --json on the description so edited");
    await page.select("#units", "maker");
    const back = await fields();
    check(back.find((f) => f.id === "VINT-0").value === "56.1" && back.find((f) => f.id === "SEMB-0").value === "29" &&
            back.find((f) => f.id === "DTROU-0").value === inMaker.find((f) => f.id === "DTROU-0").value,
          `back in mm: 56.1 cm³, 29 mm², the holes as before (${back.slice(1, 4).map((f) => f.value).join(", ")})`);
    check((await results()) === typedSi, "back in mm: the same results");

    // The air: 30 °C and 90 % typed are vrl on the description whose air
    // record holds that air's RHO, GAMMA and PATM; emptied, the file's own.
    await typeInto("air-t", "30");
    await typeInto("air-rh", "90");
    const warm = vrlEdited([["5.4E-5", "0.0000561"], ["0. 2.7E-5", "0. 0.000029"], ["1.2 1.4 101325.", "1.1481813 1.3979671 101325."]]);
    check((await results()) === warm, "30 °C and 90 % typed: vrl --json on the description with that air's RHO, GAMMA, PATM");
    check((await page.evaluate(() => window.vrlDesigner.descriptionText())).includes("\n1.1481813 1.3979671 101325 0 0 0 0"),
          "the description written carries that air");
    await typeInto("air-t", "");
    await typeInto("air-rh", "");
    check((await results()) === typedSi, "the air fields emptied: the file's own air again");

    // The sliders: arrows on a focused slider as a keyboard user moves it,
    // and a drag (its input events, then the change of the release), each
    // moving its field and the results as vrl sees the value; Ctrl+Z on the
    // slider, the buttons and Reset bring the earlier results back.
    await page.click("#reset");
    const slider = (label) => `input[type=range][aria-label="${label} (slider)"]`;
    const look = () => page.evaluate(() => ({
      results: window.vrlDesigner.results(), state: window.vrlDesigner.state(),
      hole: document.getElementById("DTROU-3").value, volume: document.getElementById("VINT-0").value,
      sliders: Array.from(document.querySelectorAll("#values input[type=range]"), (r) => r.value).join(" "),
    }));
    const steps = [await look()];
    await page.focus(slider("Hole 4"));
    for (const key of ["ArrowRight", "ArrowRight", "ArrowLeft"]) {
      await page.keyboard.press(key);
      steps.push(await look());
    }
    const holes = steps.map((s) => Number(s.state.DTROU[3]));
    check(holes[1] > holes[0] && holes[2] > holes[1] && holes[3] < holes[2] && holes[3] > holes[0],
          `ArrowRight twice, ArrowLeft once on hole 4's slider: ${holes.join(", ")} m`);
    check(steps.slice(1).every((s) => Number(s.hole + "e-3") === Number(s.state.DTROU[3])),
          `hole 4's field follows its slider (${steps.map((s) => s.hole).join(", ")} mm)`);
    check(steps.slice(1).every((s, i) => s.results !== steps[i].results), "every arrow press gives new results");
    const arrowed = steps[3].state.DTROU[3];
    check(steps[3].results === vrlEdited([["0.003668823", arrowed]]), `hole 4 at ${arrowed} m from its slider: vrl --json's results`);
    const drag = (selector, value, events) => page.$eval(selector, (r, value, events) => {
      r.value = value;
      for (const e of events) r.dispatchEvent(new Event(e, { bubbles: true }));
    }, value, events);
    await drag(slider("Volume"), "320", ["input"]);
    const dragging = await look();
    check(dragging.state.VINT !== steps[3].state.VINT && Number(dragging.volume + "e-6") === Number(dragging.state.VINT),
          `the volume slider dragged: its field shows ${dragging.volume} cm³`);
    check(dragging.results === vrlEdited([["0.003668823", arrowed], ["5.4E-5", dragging.state.VINT]]),
          `the volume at ${dragging.state.VINT} m³ while dragging: vrl --json's results`);
    await drag(slider("Volume"), "320", ["change"]);
    steps.push(await look());
    check(steps[4].results === dragging.results, "the release keeps the dragged volume");
    // Ctrl+Z with the focus still on the volume slider.
    await page.focus(slider("Volume"));
    await page.keyboard.down("Control"); await page.keyboard.press("z"); await page.keyboard.up("Control");
    const same = (got, want) => got.results === want.results && got.hole === want.hole && got.volume === want.volume && got.sliders === want.sliders;
    check(same(await look(), steps[3]), "Ctrl+Z on the slider takes the drag back: the results, fields and sliders before it");
    let undone = true;
    for (let i = 2; i >= 0; --i) {
      await page.click("#undo");
      undone = undone && same(await look(), steps[i]);
    }
    check(undone, "Undo after each arrow press: the results, fields and sliders before it, back to the first");
    for (let i = 0; i < 4; ++i) await page.click("#redo");
    check(same(await look(), steps[4]), "Redo four times: the dragged volume and the moved hole again");
    await page.click("#reset");
    check(same(await look(), steps[0]) && steps[0].results === first, "Reset after the sliders: the first results, fields and sliders");
    check(seen.errors.length === 0, "no console error with the units and the sliders " + seen.errors.join(" | "));
    await page.close();
  }

  // A hole of 4.2 mm reaches 10.5 mm at its slider's top, where the
  // slider's steps are finer than four digits: every arrow press from there
  // still moves it (with four digits, a press lands back where it was).
  {
    const dir = path.join(work, "transverse12_fine_slider");
    fs.mkdirSync(dir);
    const text = fs.readFileSync(path.join(work, "transverse12", "vrl.dat"), "latin1");
    fs.writeFileSync(path.join(dir, "vrl.dat"), text.replace("0.004252657", "0.0042"), "latin1");
    runVrl(dir, true);
    const { page, seen } = await open(path.join(dir, "page.html"), 1280);
    await page.focus('input[type=range][aria-label="Hole 9 (slider)"]');
    await page.keyboard.press("End");
    const top = [];
    for (let i = 0; i < 20; ++i) {
      top.push(Number((await page.evaluate(() => window.vrlDesigner.state())).DTROU[8]));
      await page.keyboard.press("ArrowLeft");
    }
    check(top.every((v, i) => i === 0 || v < top[i - 1]),
          `every ArrowLeft from the top of a 4.2 mm hole's slider moves it: ${top.join(", ")} m`);
    check(seen.errors.length === 0, "no console error on the fine slider " + seen.errors.join(" | "));
    await page.close();
  }

  // The pendant written in millimetres. Through vrl --designer --unit mm:
  // vrl --unit mm's results (no unit warning), each field the file's own
  // number in mm, cm³ and mm² (and in mm, mm³, mm² as in the file); 3.5
  // typed into hole 1's mm field is written 3.5, with vrl --unit mm's
  // results on the file so edited, and the cents of the metre file given
  // 0.0035 within 0.01; the warning column is the static page's. Without
  // --unit the page lists the checks' warnings, and choosing mm in it is
  // --unit mm.
  {
    const dir = path.join(work, "pendant4_mm");
    fs.mkdirSync(dir);
    const metresText = fs.readFileSync(path.join(source, "examples", "pendant4", "vrl.dat"), "latin1");
    const mmText = pendantInMillimetres(metresText);
    fs.writeFileSync(path.join(dir, "vrl.dat"), mmText, "latin1");
    fs.writeFileSync(path.join(dir, "m.dat"), metresText, "latin1");
    const expected = runVrl(dir, true, ["--unit", "mm"]);
    check(JSON.parse(expected).warnings.length === 0, "vrl --unit mm: no plausibility warning on the mm pendant");
    const { page, seen } = await open(path.join(dir, "page.html"), 1280);
    check((await page.evaluate(() => window.vrlDesigner.results())) === expected,
          "mm pendant with --unit mm: the first results are vrl --unit mm --json's");
    const value = (id) => page.$eval("#" + id, (e) => e.value);
    const unitOf = (id) => page.$eval("#" + id, (e) => e.closest(".value").querySelector(".unit").textContent);
    const shown = async () => [await value("DTROU-0"), await value("DTROU-3"), await value("VINT-0"), await value("SEMB-0"),
      await unitOf("DTROU-0"), await unitOf("VINT-0"), await unitOf("SEMB-0")].join(" ");
    check((await page.$eval("#file-unit", (e) => e.value)) === "mm", "the page reads the file in mm, as vrl was told");
    const maker = await shown();
    check(maker === "2.0394456 9.513659 43.2 35 mm cm³ mm²", `in mm, cm³, mm²: the file's numbers (${maker})`);
    await page.select("#units", "file");
    const own = await shown();
    check(own === "2.0394456 9.513659 43200 35 mm mm³ mm²", `in the file's mm, mm³, mm² (${own})`);
    await page.select("#units", "maker");
    await page.click("#DTROU-0", { clickCount: 3 });
    await page.keyboard.press("Backspace");
    await page.type("#DTROU-0", "3.5");
    await page.keyboard.press("Tab");
    // (the changed record is written again, each value as the shortest
    // decimal of its float: 2.9933027 is 2.9933026)
    const holes = (await page.evaluate(() => window.vrlDesigner.state())).DTROU;
    const edited = mmText.replace("2.0394456 2.9933027 4.893699 9.513659", holes.join(" "));
    const written = await page.evaluate(() => window.vrlDesigner.descriptionText());
    check(holes[0] === "3.5" && written === edited && written.split("\n")[8].startsWith("3.5 "),
          `3.5 typed in mm is written 3.5 in the mm file (${written.split("\n")[8]})`);
    fs.writeFileSync(path.join(dir, "edited.dat"), edited, "latin1");
    const editedResults = runVrl(dir, true, ["--unit", "mm"], "edited.dat");
    const results = await page.evaluate(() => window.vrlDesigner.results());
    check(results === editedResults.replace('"input": "edited.dat"', '"input": "vrl.dat"'),
          "after typing 3.5 mm: vrl --unit mm --json's results on the file so edited");
    fs.writeFileSync(path.join(dir, "m_edited.dat"), metresText.replace("0.0020394456 ", "0.0035 "), "latin1");
    const inMetres = JSON.parse(runVrl(dir, false, [], "m_edited.dat")).notes;
    const far = JSON.parse(results).notes.filter((n, k) => Math.abs(n.cents - inMetres[k].cents) > 0.01);
    check(inMetres.length === 13 && far.length === 0,
          `the cents of the metre file with 0.0035 m, within 0.01 (${far.map((n) => n.name).join(" ")})`);
    // The warning column: what vrl --html's page says of each note.
    execFileSync(vrl, ["--input", "edited.dat", "--unit", "mm", "--degree", "0", "--quiet", "--report", "e.out", "--html", "e.html"],
                 { cwd: dir, stdio: ["ignore", "ignore", "inherit"] });
    const html = fs.readFileSync(path.join(dir, "e.html"), "utf8");
    const staticWarnings = Array.from(html.matchAll(/<td class="warning">([^<]*)<\/td>/g), (m) => m[1]);
    const pageWarnings = await page.$$eval("#notes tbody td.warn", (tds) => tds.map((td) => td.textContent));
    check(staticWarnings.length === 13 && pageWarnings.join("|") === staticWarnings.join("|"),
          `the warning column is vrl --html's (${pageWarnings.filter((w) => w).join(", ")})`);
    const counted = staticWarnings.filter((w) => w !== "").length;
    const summary = await page.$eval("#summary", (e) => e.textContent);
    check(counted > 0 && counted < 13 && summary.includes(`; ${counted} with a warning;`),
          `the summary counts the notes the column speaks of, ${counted} (${summary})`);
    check(seen.errors.length === 0, "mm pendant: no console error " + seen.errors.join(" | "));
    await page.screenshot({ path: path.join(work, "designer-mm-1280.png"), fullPage: true });
    await page.close();

    // Without --unit: read in metres, warned of; mm chosen in the page.
    const asMetres = runVrl(dir, true, [], "vrl.dat");
    const second = await open(path.join(dir, "page.html"), 1280);
    check(JSON.parse(asMetres).warnings.length === 7, "read in metres, the mm pendant has seven warnings");
    const listed = await second.page.$$eval("#file-warnings li", (items) => items.map((li) => li.textContent));
    check(listed.join("|") === JSON.parse(asMetres).warnings.join("|"), `the page lists them (${listed.length})`);
    const inM = await second.page.evaluate(() => document.getElementById("DTROU-0").value);
    check(inM === "2039.4456", `read in metres, hole 1 shows 2039.4456 mm (${inM})`);
    await second.page.select("#file-unit", "mm");
    check((await second.page.evaluate(() => window.vrlDesigner.results())) === expected,
          "mm chosen in the page: vrl --unit mm's results");
    check((await second.page.$$eval("#file-warnings li", (items) => items.length)) === 0, "and no warning listed");
    const chosen = [await second.page.$eval("#DTROU-0", (e) => e.value), await second.page.$eval("#VINT-0", (e) => e.value)];
    check(chosen.join(" ") === "2.0394456 43.2", `and the fields in mm and cm³ (${chosen.join(" ")})`);
    check((await second.page.evaluate(() => window.vrlDesigner.setUnit("m"))) === asMetres, "setUnit(\"m\"): the metres' results again");
    // Read in inches, the one unit that is not a power of ten of the mm:
    // shown multiplied by 25.4 (to seven digits), and 25.4 typed in mm is
    // 1 in the file.
    await second.page.evaluate(() => window.vrlDesigner.setUnit("in"));
    const inches = await second.page.$eval("#DTROU-0", (e) => e.value);
    check(inches === "51.80192", `read in inches, hole 1's 2.0394456 in shows 51.80192 mm (${inches})`);
    await second.page.click("#DTROU-0", { clickCount: 3 });
    await second.page.keyboard.press("Backspace");
    await second.page.type("#DTROU-0", "25.4");
    await second.page.keyboard.press("Tab");
    const inch = (await second.page.evaluate(() => window.vrlDesigner.state())).DTROU[0];
    check(inch === "1", `25.4 typed in mm is 1 in a file in inches (${inch})`);
    check(second.seen.errors.length === 0, "mm pendant chosen in the page: no console error " + second.seen.errors.join(" | "));
    await second.page.close();
  }

  // Screenshots: not blank; at 400 px the controls come before the chart,
  // nothing runs off the side, every cell of the notes' table is in sight
  // and the charts' labels keep their size, apart from each other.
  for (const width of [1280, 400]) {
    const { page } = await open(path.join(work, "transverse12", "page.html"), width);
    await sameCharts(page, path.join(work, "transverse12"), `transverse12 at ${width} px`);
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
      chart: { top: document.getElementById("tuning-box").getBoundingClientRect().top },
      scroll: document.documentElement.scrollWidth,
    }));
    if (width === 400) {
      check(layout.controls.bottom <= layout.chart.top,
            `at 400 px the controls are above the chart (${layout.controls.bottom} <= ${layout.chart.top})`);
      check(layout.scroll <= 400, `at 400 px nothing runs off the side (${layout.scroll} px)`);
      const cells = await page.evaluate(() => Array.from(document.querySelectorAll("#notes tbody td"), (td) => {
        const r = td.getBoundingClientRect();
        return { text: td.textContent, left: r.left, right: r.right, width: r.width, warn: td.classList.contains("warn") };
      }));
      const hidden = cells.filter((c) => !(c.warn && c.text === "") && (c.width <= 0 || c.left < 0 || c.right > 400));
      check(cells.length === 21 * 8 && hidden.length === 0,
            `at 400 px every cell of the table is in sight (${hidden.slice(0, 3).map((c) => c.text + " " + c.left + ".." + c.right).join(", ")})`);
      const labels = await page.evaluate(() => Array.from(document.querySelectorAll("#tuning-box text, #sweep-box text"), (t) => {
        const r = t.getBoundingClientRect();
        return { text: t.textContent, left: r.left, right: r.right, top: r.top, height: r.height, chart: t.closest(".chart-box").id,
                 name: t.classList.contains("note-name") };
      }));
      const small = labels.filter((l) => l.height < 10);
      check(labels.length > 10 && small.length === 0,
            `at 400 px the charts' labels are at least 10 px high (${small.slice(0, 3).map((l) => l.text + " " + l.height).join(", ")})`);
      // The note names, level or turned alike: two on parallel lines touch
      // when the gap across their lines is less than a line's height.
      const names = await page.evaluate(() => Array.from(document.querySelectorAll("#tuning-box text.note-name"), (t) => {
        const turn = /rotate\((-?[\d.]+)/.exec(t.getAttribute("transform") || "");
        const box = t.getBBox();
        return { text: t.textContent, x: Number(t.getAttribute("x")), angle: turn ? Number(turn[1]) : 0,
                 left: box.x, right: box.x + box.width, height: box.height };
      }));
      const touching = names.filter((l, i) => {
        if (i === 0) return false;
        const p = names[i - 1];
        if (l.angle === 0) return l.left < p.right;
        return (l.x - p.x) * Math.abs(Math.sin((l.angle * Math.PI) / 180)) < Math.max(l.height, p.height) * 0.8;
      });
      check(names.length >= 8 && touching.length === 0,
            `at 400 px the tuning chart's note names do not overlap (${names.length} shown, ${names[0] && names[0].angle}°; ` +
            `${touching.slice(0, 3).map((l) => l.text).join(", ")})`);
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
