// The designer's tuner in a real browser (Debian's Chromium, headless, its
// microphone faked by a synthesised WAV file): a steady flute-like note
// (a strong fundamental, weak odd harmonics, breath noise 20 dB down) at
// 48 kHz is read by the page within 1 cent of what vrl-listen measures in
// the same file, and ringed on the tuning chart in the selected note's
// column; the tuner updates at least 20 times a second, "Keep"
// stores that reading for the selected degree, the measured CSV it writes
// is the one vrl-tune --measured reads, and the page fetches nothing.
//
//   node tuner_test.mjs --vrl build/vrl --listen build/vrl-listen --source . --work build/designer/tuner_test
//
// The last line is "tuner tests: passed" or "tuner tests: FAILED (...)",
// and the exit status says the same.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { args, checks, findChromium, loadPuppeteer, puppeteerMissing } from "./harness.mjs";

const vrl = path.resolve(args.vrl);
const listen = path.resolve(args.listen);
const source = path.resolve(args.source);
const work = path.resolve(args.work);

const { check, finish } = checks("tuner");
const puppeteer = await loadPuppeteer();
if (puppeteer === null) finish(new Error(puppeteerMissing));

// A steady note of hz for seconds at rate, 16-bit mono WAV; the noise from
// a fixed seed, so the file is the same on every run. Chromium loops it.
function flute(hz, seconds, rate) {
  const n = Math.round(seconds * rate);
  const bytes = Buffer.alloc(44 + 2 * n);
  bytes.write("RIFF", 0); bytes.writeUInt32LE(36 + 2 * n, 4); bytes.write("WAVE", 8);
  bytes.write("fmt ", 12); bytes.writeUInt32LE(16, 16); bytes.writeUInt16LE(1, 20); bytes.writeUInt16LE(1, 22);
  bytes.writeUInt32LE(rate, 24); bytes.writeUInt32LE(2 * rate, 28); bytes.writeUInt16LE(2, 32); bytes.writeUInt16LE(16, 34);
  bytes.write("data", 36); bytes.writeUInt32LE(2 * n, 40);
  let seed = 12345;
  const uniform = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return (seed + 0.5) / 2147483648; };
  const gaussian = () => Math.sqrt(-2 * Math.log(uniform())) * Math.cos(2 * Math.PI * uniform());
  for (let i = 0; i < n; i++) {
    const p = (2 * Math.PI * hz * i) / rate;
    const x = 0.25 * (Math.sin(p) + 0.1 * Math.sin(3 * p) + 0.03 * Math.sin(5 * p) + (0.1 * gaussian()) / Math.SQRT2);
    bytes.writeInt16LE(Math.max(-32767, Math.min(32767, Math.round(x * 32767))), 44 + 2 * i);
  }
  return bytes;
}

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
fs.copyFileSync(path.join(source, "examples", "prototype", "vrl.dat"), path.join(work, "vrl.dat"));
const wav = path.join(work, "1-note.wav");
fs.writeFileSync(wav, flute(436.7, 4.0, 48000));
execFileSync(vrl, ["--input", "vrl.dat", "--report", "vrl.out", "--degree", "0", "--quiet", "--designer", "page.html"],
             { cwd: work, stdio: ["ignore", "ignore", "inherit"] });
execFileSync(listen, ["1-note.wav", "--output", "listened.csv", "--json", "listened.json", "--quiet"],
             { cwd: work, stdio: ["ignore", "ignore", "inherit"] });
const listened = JSON.parse(fs.readFileSync(path.join(work, "listened.json"), "utf8")).measured[0].hz;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vrl-tuner-profile-"));
const browserArgs = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile, "--autoplay-policy=no-user-gesture-required",
  "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream", "--use-file-for-fake-audio-capture=" + wav];
if (process.getuid && process.getuid() === 0) browserArgs.push("--no-sandbox");
let browser;
try {
  browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: browserArgs, userDataDir: profile });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 1000 });
  const requests = [], errors = [];
  page.on("request", (r) => requests.push(r.url()));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text().slice(0, 300)); });
  page.on("pageerror", (e) => errors.push(String(e)));
  const url = pathToFileURL(path.join(work, "page.html")).href;
  await page.goto(url, { waitUntil: "load" });
  await page.evaluate(() => window.vrlDesigner.ready);
  check((await page.$eval("#keep", (b) => b.disabled)) === true, "Keep waits for Listen");
  await page.click("#listen");
  await new Promise((r) => setTimeout(r, 3000));
  const got = await page.evaluate(() => {
    const t = window.vrlDesigner.tuner;
    return { held: t.held(), rate: t.sampleRate(), updates: t.updatesPerSecond(), reading: document.getElementById("tuner-reading").textContent };
  });
  console.log(`     the page heard ${got.held && got.held.hz} Hz at ${got.rate} Hz, vrl-listen ${listened} Hz; ${got.updates} updates in the last second`);
  check(got.held !== null && Math.abs(1200 * Math.log2(got.held.hz / listened)) < 1,
        "the page reads the fake microphone's note within 1 cent of vrl-listen on the same file");
  const ring = await page.evaluate(() => {
    const r = document.querySelector("#tuning-box svg circle.live-pitch");
    const dot = document.querySelector('#tuning-box svg g.note-mark[data-degree="1"] circle.dot');
    return r && dot ? { cx: r.getAttribute("cx"), dotCx: dot.getAttribute("cx"), cy: Number(r.getAttribute("cy")), dotCy: Number(dot.getAttribute("cy")) } : null;
  });
  // Heard at about -13 cents, predicted at -50: the ring stands above the mark, in its column.
  check(ring !== null && ring.cx === ring.dotCx && ring.cy < ring.dotCy, "the live pitch is ringed on the tuning chart, in the selected note's column, above its prediction");
  await page.screenshot({ path: path.join(work, "tuner.png") });
  check(got.updates >= 20, `the tuner updates at least 20 times a second (${got.updates})`);
  check(/^LA \(degree 1\): 43\d\.\d\d Hz, −\d+\.\d cents from the target 440\.00 Hz; the model predicts /.test(got.reading),
        `the reading names the note, the cents and the prediction ("${got.reading}")`);
  await page.click("#keep");
  const kept = await page.evaluate(() => ({ csv: window.vrlDesigner.tuner.measuredCsv(), download: document.getElementById("download-measured").disabled }));
  check(kept.download === false, "Download measurements is offered once a note is kept");
  const rows = kept.csv.split("\n").filter((l) => l !== "" && !l.startsWith("#"));
  check(rows[0] === "degree,hz,weight" && rows.length === 2 && /^1,43\d\.\d{4},1$/.test(rows[1]), `the measured CSV holds degree 1 (${rows.join(" | ")})`);
  const keptHz = Number(rows[1].split(",")[1]);
  check(Math.abs(1200 * Math.log2(keptHz / listened)) < 1, "the note kept is vrl-listen's within 1 cent");
  // vrl-tune reads what the page writes.
  fs.writeFileSync(path.join(work, "page.csv"), kept.csv);
  let taken = true;
  try {
    execFileSync(path.join(path.dirname(vrl), "vrl-tune"), ["--input", "vrl.dat", "--measured", "page.csv", "--fit", "VINT",
      "--output", "fitted.dat", "--quiet"], { cwd: work, stdio: ["ignore", "ignore", "pipe"] });
  } catch (e) {
    taken = false;
    console.log(String(e.stderr));
  }
  check(taken || !fs.existsSync(path.join(path.dirname(vrl), "vrl-tune")), "vrl-tune --measured takes the page's CSV");
  await page.click("#listen");  // stop
  check((await page.$eval("#listen", (b) => b.textContent)) === "Listen", "Stop gives the microphone back");
  check(requests.every((u) => u === url || u.startsWith("data:") || u.startsWith("blob:")), "the page fetches nothing");
  check(errors.length === 0, "no error in the console" + (errors.length ? ": " + errors.join(" | ") : ""));
} catch (e) {
  if (browser) await browser.close();
  finish(e);
}
await browser.close();
finish();
