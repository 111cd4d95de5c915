// The designer page's tuner: the microphone (only once the user presses
// "Listen"), read about 25 times a second through an AnalyserNode, each
// frame's pitch found by vrl-listen's own detector compiled into the module
// (listen/pitch.cc), shown on a strip of cents against the selected note's
// target and the model's prediction. "Keep" stores the median of the last
// second as the selected degree's measurement; "Download measurements"
// writes them as the measured CSV of vrl-tune --measured. Nothing leaves
// the page.
(function () {
  const $ = (id) => document.getElementById(id);
  const SVG = "http://www.w3.org/2000/svg";
  const hooks = window.vrlDesigner.hooks;
  const UPDATE_MS = 40;        // 25 updates a second
  const KEEP_SECONDS = 1.0;    // the readings "Keep" takes the median of
  const SHOWN_SECONDS = 3.0;   // the trace drawn
  const FLOOR_DB = -60;        // quieter frames are silence, as in vrl-listen
  const UNSTEADY_CENTS = 12;   // a spread above: weight UNSTEADY_CENTS / spread, as vrl-listen gives
  const RANGE = 50;            // cents each side of the strip

  let ctx = null, stream = null, analyser = null, timer = null;
  let frame = 0, data = null;
  let readings = [];           // {t, hz}: the voiced frames, seconds of the audio clock
  let updates = [];            // the clock of each update, the last second
  const kept = new Map();      // degree -> {hz, name, spread, count, seconds}

  const cents = (hz, ref) => 1200 * Math.log2(hz / ref);
  const signed = (v, d) => (v > 0 ? "+" : v < 0 ? "−" : "") + Math.abs(v).toFixed(d);
  function median(values) {
    const s = [...values].sort((a, b) => a - b);
    const m = s.length >> 1;
    return s.length % 2 ? s[m] : 0.5 * (s[m - 1] + s[m]);
  }

  function selectedNote() {
    const notes = hooks.notes();
    return notes[hooks.selected()] || null;
  }

  async function listen() {
    if (ctx) return;
    const M = hooks.module();
    stream = await navigator.mediaDevices.getUserMedia({
      audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 1 },
    });
    ctx = new (window.AudioContext || window.webkitAudioContext)();
    frame = M._designer_pitch_open(Math.round(ctx.sampleRate));
    if (frame === 0) { stop(); throw new Error("the microphone runs at " + ctx.sampleRate + " Hz: the tuner needs 16000 Hz or more"); }
    analyser = ctx.createAnalyser();
    let size = 32;
    while (size < frame) size *= 2;
    analyser.fftSize = size;
    data = new Float32Array(size);
    ctx.createMediaStreamSource(stream).connect(analyser);
    readings = [];
    updates = [];
    timer = setInterval(update, UPDATE_MS);
    $("listen").textContent = "Stop";
    $("listen").setAttribute("aria-pressed", "true");
    $("keep").disabled = false;
  }

  function stop() {
    if (timer !== null) clearInterval(timer);
    timer = null;
    if (stream) stream.getTracks().forEach((t) => t.stop());
    if (ctx) ctx.close();
    ctx = stream = analyser = null;
    $("listen").textContent = "Listen";
    $("listen").setAttribute("aria-pressed", "false");
    $("keep").disabled = true;
    draw();
  }

  // One frame: the newest samples into the module's buffer, their pitch.
  function update() {
    const M = hooks.module();
    analyser.getFloatTimeDomainData(data);
    const at = M._designer_pitch_buffer() >> 2;
    M.HEAPF32.set(data.subarray(data.length - frame), at);
    const hz = M._designer_pitch_detect();
    const level = M._designer_pitch_level();
    const t = ctx.currentTime;
    if (hz > 0 && level >= FLOOR_DB) readings.push({ t, hz });
    while (readings.length && readings[0].t < t - SHOWN_SECONDS) readings.shift();
    updates.push(performance.now());
    while (updates.length && updates[0] < updates[updates.length - 1] - 1000) updates.shift();
    draw();
  }

  // The median of the last second's readings, with their spread (1.4826
  // times the median absolute deviation, in cents), as vrl-listen reads a
  // steady part; null with fewer than ten.
  function held() {
    if (!ctx || readings.length === 0) return null;
    const t = readings[readings.length - 1].t;
    const recent = readings.filter((r) => r.t >= t - KEEP_SECONDS).map((r) => r.hz);
    if (recent.length < 10) return null;
    const c = recent.map((hz) => cents(hz, 440));
    const m = median(c);
    return { hz: 440 * Math.pow(2, m / 1200), spread: 1.4826 * median(c.map((x) => Math.abs(x - m))), count: recent.length };
  }

  function keep() {
    const n = selectedNote();
    const h = held();
    if (!n || !h) { $("tuner-reading").textContent = "No steady note heard in the last second: hold the note, then Keep."; return; }
    kept.set(n.degree, { hz: h.hz, name: n.name, spread: h.spread, count: h.count });
    drawKept();
  }

  function weightOf(k) { return k.spread > UNSTEADY_CENTS ? Math.round((100 * UNSTEADY_CENTS) / k.spread) / 100 : 1; }

  function measuredCsv() {
    let out = "# measured by the vrl designer's tuner (vrl-listen's pitch detection), for vrl-tune --measured\n";
    out += "degree,hz,weight\n";
    for (const [degree, k] of [...kept.entries()].sort((a, b) => a[0] - b[0])) {
      out += "# degree " + degree + " (" + k.name + "): heard live, the median of " + k.count + " readings over " +
        KEEP_SECONDS.toFixed(1) + " s, spread " + k.spread.toFixed(1) + " cents\n";
      out += degree + "," + k.hz.toFixed(4) + "," + weightOf(k) + "\n";
    }
    return out;
  }

  function download() {
    const name = (hooks.inputName().replace(/^.*[\\/]/, "") || "vrl.dat").replace(/\.[^.]*$/, "") + ".measured.csv";
    hooks.download(name, measuredCsv(), "text/csv");
  }

  function drawKept() {
    const list = $("kept");
    list.replaceChildren(...[...kept.entries()].sort((a, b) => a[0] - b[0]).map(([degree, k]) => {
      const li = document.createElement("li");
      li.textContent = "degree " + degree + " (" + k.name + "): " + k.hz.toFixed(2) + " Hz, spread " + k.spread.toFixed(1) +
        " cents" + (weightOf(k) < 1 ? ", unsteady: weight " + weightOf(k) : "");
      return li;
    }));
    $("download-measured").disabled = kept.size === 0;
  }

  function line(svg, x, cls, stroke, dash) {
    const l = document.createElementNS(SVG, "line");
    for (const [k, v] of [["x1", x], ["x2", x], ["y1", 8], ["y2", 92], ["stroke", stroke], ["stroke-width", 2], ["class", cls]]) l.setAttribute(k, String(v));
    if (dash) l.setAttribute("stroke-dasharray", dash);
    svg.append(l);
  }

  // The live pitch on the tuning chart too: a ring in the selected note's
  // column, as far from the note's own mark as the pitch heard lies from
  // the pitch predicted (the chart's scale read from its zero line and
  // the marks' data-cents and dots); nothing when no mark gives the scale.
  function overlayChart(hz) {
    const svg = document.querySelector("#tuning-box svg");
    if (!svg) return;
    svg.querySelectorAll(".live-pitch").forEach((e) => e.remove());
    const n = selectedNote();
    const axis = svg.querySelector("line.zero-line");
    if (!hz || !n || n.sounding_hz === null || !axis) return;
    const y0 = Number(axis.getAttribute("y1"));
    const marks = [...svg.querySelectorAll("g.note-mark")];
    let scale = null;
    for (const g of marks) {
      const c = Number(g.dataset.cents);
      const dot = g.querySelector("circle.dot");
      if (dot && Number.isFinite(c) && Math.abs(c) >= 1) { scale = (y0 - Number(dot.getAttribute("cy"))) / c; break; }
    }
    const mark = marks.find((g) => Number(g.dataset.degree) === n.degree);
    const dot = mark && mark.querySelector("circle.dot");
    if (scale === null || !dot) return;
    const [, , , H] = svg.getAttribute("viewBox").split(" ").map(Number);
    const c = Number(mark.dataset.cents) + cents(hz, n.sounding_hz);
    const ring = document.createElementNS(SVG, "circle");
    for (const [k, v] of [["cx", dot.getAttribute("cx")], ["cy", Math.max(4, Math.min(H - 4, y0 - scale * c))], ["r", 7],
      ["fill", "none"], ["stroke", "#06c"], ["stroke-width", 2.5], ["class", "live-pitch"]]) ring.setAttribute(k, String(v));
    const tip = document.createElementNS(SVG, "title");
    tip.textContent = "heard: " + hz.toFixed(2) + " Hz";
    ring.append(tip);
    svg.append(ring);
  }

  // The strip: cents from -RANGE to +RANGE against the selected note's
  // target (beyond, at the edge), the model's prediction, the trace of the
  // last seconds (newest at the bottom) and the live pitch.
  function draw() {
    const n = selectedNote();
    const target = n ? hooks.targetOf(n) : null;
    const W = 600, x = (c) => 20 + ((W - 40) * (Math.max(-RANGE, Math.min(RANGE, c)) + RANGE)) / (2 * RANGE);
    const svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("viewBox", "0 0 " + W + " 110");
    svg.setAttribute("role", "img");
    svg.setAttribute("aria-label", "the pitch heard against the selected note's target");
    for (let c = -RANGE; c <= RANGE; c += 10) {
      const l = document.createElementNS(SVG, "line");
      for (const [k, v] of [["x1", x(c)], ["x2", x(c)], ["y1", 8], ["y2", 92], ["stroke", c === 0 ? "#555" : "#ddd"]]) l.setAttribute(k, String(v));
      svg.append(l);
      const t = document.createElementNS(SVG, "text");
      for (const [k, v] of [["x", x(c)], ["y", 106], ["text-anchor", "middle"], ["font-size", 11]]) t.setAttribute(k, String(v));
      t.textContent = (c > 0 ? "+" : "") + c;
      svg.append(t);
    }
    let text = n ? n.name + " (degree " + n.degree + ")" : "No note selected";
    if (n && target !== null && n.sounding_hz !== null) line(svg, x(cents(n.sounding_hz, target)), "prediction", "#c60", "6 3");
    const last = readings.length ? readings[readings.length - 1] : null;
    if (ctx && target !== null) {
      const now = ctx.currentTime;
      for (const r of readings) {
        const dot = document.createElementNS(SVG, "circle");
        for (const [k, v] of [["cx", x(cents(r.hz, target))], ["cy", 8 + (84 * (SHOWN_SECONDS - (now - r.t))) / SHOWN_SECONDS], ["r", 1.5], ["fill", "#9bd"]]) dot.setAttribute(k, String(v));
        svg.append(dot);
      }
      if (last && now - last.t < 0.2) {
        line(svg, x(cents(last.hz, target)), "live", "#06c");
        text += ": " + last.hz.toFixed(2) + " Hz, " + signed(cents(last.hz, target), 1) + " cents from the target " +
          target.toFixed(2) + " Hz" + (n.sounding_hz !== null ? "; the model predicts " + signed(cents(n.sounding_hz, target), 1) + " cents" : "");
      } else {
        text += ": listening (no steady note heard)";
      }
    } else if (n) {
      text += ": press Listen to hear it";
    }
    $("tuner-reading").textContent = text;
    $("tuner-box").replaceChildren(svg);
    overlayChart(ctx && last && ctx.currentTime - last.t < 0.2 ? last.hz : 0);
  }

  $("listen").addEventListener("click", () => {
    if (ctx) { stop(); return; }
    listen().catch((e) => { $("tuner-reading").textContent = "The microphone could not be opened: " + e.message; });
  });
  $("keep").addEventListener("click", keep);
  $("download-measured").addEventListener("click", download);
  window.vrlDesigner.ready.then(() => draw()).catch(() => {});
  // While it does not listen, the strip follows the note pointed at or
  // focused (while it listens, every update draws it).
  let pending = false;
  const follow = () => {
    if (ctx || pending) return;
    pending = true;
    requestAnimationFrame(() => { pending = false; draw(); });
  };
  document.addEventListener("pointerover", follow);
  document.addEventListener("focusin", follow);

  // The test interface.
  window.vrlDesigner.tuner = {
    listen, stop, keep, held, measuredCsv,
    kept: () => Object.fromEntries(kept),
    readings: () => readings.map((r) => r.hz),
    updatesPerSecond: () => updates.length,
    sampleRate: () => (ctx ? ctx.sampleRate : 0),
  };
})();
