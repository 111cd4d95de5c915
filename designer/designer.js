// The designer page's script: reads the embedded description into the
// WebAssembly module (the library's own evaluation), builds the controls,
// and after every input evaluates every note again and redraws the
// summary, the tuning chart, the table and the reactance chart. The
// charts are drawn by the module with the static page's code (vrl
// --html's): the script only places them and makes them answer the pointer.
//
// Values travel as decimal texts, never as JavaScript numbers: the file's
// unit (m, cm or mm; `vrl --designer --unit`, or the page's choice) and
// the unit shown (the maker's mm, cm³ and mm², or the file's own) differ by
// a power of ten, and a typed value becomes the same digits with the
// decimal exponent moved ("2.5" mm is "2.5e-3" in a file in metres, "2.5"
// in a file in millimetres), which the module reads with the description
// reader's own reading, so a value typed here is the float that the same
// digits in vrl.dat give. A file in inches is the one exception: a value
// typed in mm is divided by 25.4 (its square, its cube) in double and
// rounded to float where the module stores it, and its shortest decimal
// is written. The notes are judged against the scale's
// equal-tempered targets at DIAPAS, or against the targets of a temperament
// chosen here and of a targets file embedded by vrl, which the module
// resolves as vrl does: the page only shows the target each note carries.
"use strict";
(function () {
  const $ = (id) => document.getElementById(id);
  const SVG = "http://www.w3.org/2000/svg";

  // --- Decimal texts -------------------------------------------------------

  // The text of a number with its decimal point moved by k places (k > 0:
  // multiplied by 10^k), as plain digits; a text that is not a plain
  // decimal number is returned as it is.
  function shiftDecimal(text, k) {
    const m = /^\s*([+-]?)(\d*)(?:\.(\d*))?(?:[eEdD]([+-]?\d+))?\s*$/.exec(text);
    if (!m || (m[2] === "" && (m[3] === undefined || m[3] === ""))) return text;
    const sign = m[1] === "-" ? "-" : "";
    let digits = m[2] + (m[3] || "");
    let point = m[2].length + (m[4] ? parseInt(m[4], 10) : 0) + k;  // digits before the point
    const lead = digits.match(/^0*/)[0].length;
    digits = digits.slice(lead); point -= lead;
    digits = digits.replace(/0+$/, "");
    if (digits === "") return sign + "0";
    if (point <= 0) return sign + "0." + "0".repeat(-point) + digits;
    if (point >= digits.length) return sign + digits + "0".repeat(point - digits.length);
    return sign + digits.slice(0, point) + "." + digits.slice(point);
  }

  // A typed text in the shown unit as the text of the description's unit:
  // the same digits, the exponent moved. Null when it is not a number.
  function toDescription(text, power) {
    const m = /^\s*([+-]?(?:\d+\.?\d*|\.\d+))(?:[eE]([+-]?\d+))?\s*$/.exec(text);
    if (!m) return null;
    const e = (m[2] ? parseInt(m[2], 10) : 0) - power;
    return e === 0 ? m[1] : m[1] + "e" + e;
  }

  // --- The module ----------------------------------------------------------

  let M = null;
  function cString(text) {
    const n = M.lengthBytesUTF8(text) + 1;
    const p = M._malloc(n);
    M.stringToUTF8(text, p, n);
    return p;
  }
  function withStrings(texts, f) {
    const ptrs = texts.map(cString);
    try { return f(...ptrs); } finally { ptrs.forEach((p) => M._free(p)); }
  }
  function bytesIn(bytes) {
    const p = M._malloc(Math.max(bytes.length, 1));
    M.HEAPU8.set(bytes, p);
    return p;
  }
  // The module's last text (UTF-8 without a NUL inside, its size given by
  // the module), decoded in one go rather than scanned for its end.
  const utf8 = new TextDecoder();
  const lastText = (p) => utf8.decode(M.HEAPU8.subarray(p, p + M._designer_text_size()));
  const lastBytes = (p) => M.HEAPU8.slice(p, p + M._designer_text_size());
  const moduleMessage = () => M.UTF8ToString(M._designer_message());
  // Why a call failed, in words: an Error's message; anything else thrown
  // (a C++ exception that left the module arrives as a bare number) is
  // named as the page's own fault.
  const reason = (e) => (e instanceof Error ? e.message : "an internal error of the page (" + String(e) + ")");

  function decodeBase64(text) {
    const raw = atob(text.trim());
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  // --- What is shown -------------------------------------------------------

  // name: the description's value; dim: the power of length it is (a
  // volume 3); maker: the maker's unit, and mm in its unit of length.
  const QUANTITIES = {
    DIAPAS: { label: "DIAPAS", dim: 0, maker: "Hz", makerMm: 1, help: "frequency of the reference LA" },
    VINT: { label: "Volume", dim: 3, maker: "cm³", makerMm: 10, help: "inner volume of the vessel (VINT)" },
    SEMB: { label: "Window", dim: 2, maker: "mm²", makerMm: 1, help: "area of the window (SEMB)" },
    DTROU: { label: "Hole", dim: 1, maker: "mm", makerMm: 1, help: "diameter of hole (DTROU)" },
  };
  // The length units a file can be written in: mm in one of each, and the
  // decimal exponent of that (null for the inch).
  const LENGTH_UNITS = { m: [1000, 3], cm: [10, 1], mm: [1, 0], in: [25.4, null] };
  const SUPERSCRIPTS = ["", "", "²", "³"];

  let inputName = "vrl.dat";
  let original = null;   // the values as the description gave them
  let state = null;      // the values now
  let resultsText = "";
  let results = null;
  let failure = "";      // why the last evaluation gave no results
  let history = [];      // committed states; history[at] is the current one
  let at = 0;
  let units = "maker";    // the unit shown: "maker" or "file"
  let fileUnit = "m";     // the unit the description is written in
  let sweepNote = 0;
  let lastUpdateMs = 0;      // the last evaluation and redraw
  let lastEvaluationMs = 0;  // the module's share of it
  const fields = [];     // {name, index, text, range, row}
  let holeButtons = [];  // [row][hole]
  let rows = [];         // table rows: {tr, cells}

  // The temperaments offered: none, then the library's, read from the
  // module at the start, each [name, label, its 12 offsets in cents]. Only
  // the labels a maker reads are kept here; a temperament the library has
  // and this list does not is offered by its own name.
  const TEMPERAMENT_LABELS = {
    equal: "Equal", just: "Just (5-limit major)", pythagorean: "Pythagorean", meantone: "Quarter-comma meantone",
    werckmeister3: "Werckmeister III", kirnberger3: "Kirnberger III", vallotti: "Vallotti",
  };
  let temperaments = [["", "None (as described)", null]];
  // The pitch classes as the scale names them (C = 0).
  const TONICS = ["DO", "DO#", "RE", "RE#", "MI", "FA", "FA#", "SOL", "SOL#", "LA", "LA#", "SI"];
  const LETTERS = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
  let plan = { file: null, temperament: null, tonic: null, degree1_tonic: 0 };  // the module's targets

  // The shown unit's name for a value, and how it stands to the file's:
  // {power} when one shown unit is 10^power of the file's units, else
  // {factor} (a file in inches shown in mm).
  function shownUnit(name) {
    const q = QUANTITIES[name];
    if (q.dim === 0) return q.maker;
    return units === "maker" ? q.maker : fileUnit + SUPERSCRIPTS[q.dim];
  }
  function scaleOf(name) {
    const q = QUANTITIES[name];
    if (units !== "maker" || q.dim === 0) return { power: 0 };
    const [mm, exponent] = LENGTH_UNITS[fileUnit];
    if (exponent !== null) return { power: q.dim * (exponent - Math.round(Math.log10(q.makerMm))) };
    return { factor: Math.pow(mm / q.makerMm, q.dim) };
  }
  // The file's text of a value as shown, and a typed text as the file's
  // (null when it is not a number).
  function toShown(text, name) {
    const k = scaleOf(name);
    if (k.factor === undefined) return shiftDecimal(text, k.power);
    const v = Number(text) * k.factor;
    return isFinite(v) ? String(Number(v.toPrecision(7))) : text;
  }
  function toFile(text, name) {
    const k = scaleOf(name);
    if (k.factor === undefined) return toDescription(text, k.power);
    if (toDescription(text, 0) === null) return null;
    return String(Number(text) / k.factor);
  }
  const valueOf = (s, name, index) => (name === "DTROU" ? s.DTROU[index] : s[name]);
  const clone = (s) => JSON.parse(JSON.stringify(s));

  function setStatus(text, error) {
    const s = $("status");
    s.textContent = text;
    s.className = error ? "error" : "";
  }

  // Sends one value to the module; throws with the module's message.
  function applyValue(name, index, siText) {
    if (name === "DOIGTE") {
      const [row, hole] = index;
      if (M._designer_set_fingering(row, hole, siText ? 1 : 0) !== 0) throw new Error(moduleMessage());
      state.DOIGTE[row][hole] = siText ? 1 : 0;
      return;
    }
    const status = withStrings([name, siText], (n, t) => M._designer_set_real(n, index | 0, t));
    if (status !== 0) throw new Error(moduleMessage());
    // the module's own shortest text of the float it now holds
    const now = withStrings([name], (n) => lastText(M._designer_value_text(n, index | 0)));
    if (name === "DTROU") state.DTROU[index] = now; else state[name] = now;
  }

  function evaluate() {
    const t0 = performance.now();
    try {
      resultsText = lastText(M._designer_evaluate());
      failure = resultsText === "" ? moduleMessage() : "";
    } catch (e) {
      resultsText = "";
      failure = reason(e);
    }
    lastEvaluationMs = performance.now() - t0;
    if (resultsText === "") {
      setStatus("No results: " + failure, true);
      results = null;
    } else {
      results = JSON.parse(resultsText);
    }
    drawAll();
    lastUpdateMs = performance.now() - t0;
  }

  // Commits the state as one step of the history (after a field's change,
  // a slider's release, a click on a hole).
  function commit() {
    if (JSON.stringify(history[at]) === JSON.stringify(state)) return;
    history = history.slice(0, at + 1);
    history.push(clone(state));
    at = history.length - 1;
    drawButtons();
  }

  // Plays the description in the air of text ("T=30,RH=90,CO2=4", as vrl
  // --air; "": the file's own RHO, GAMMA and PATM); throws with the
  // module's message.
  function applyAir(text) {
    if (withStrings([text], (t) => M._designer_set_air(t)) !== 0) throw new Error(moduleMessage());
    state.air = text;
  }

  // The air fields' text for applyAir: the conditions filled in.
  function airText() {
    return AIR_FIELDS.filter((a) => $(a.id).value.trim() !== "")
      .map((a) => a.name + "=" + $(a.id).value.trim().replace(",", "."))
      .join(",");
  }
  const AIR_FIELDS = [
    { id: "air-t", name: "T", label: "Temp.", unit: "°C", standard: "20", help: "of the air in the vessel (the breath: 30 to 35 °C)" },
    { id: "air-rh", name: "RH", label: "Humidity", unit: "%", standard: "0", help: "relative humidity (the breath: near 100 %)" },
    { id: "air-co2", name: "CO2", label: "CO₂", unit: "%", standard: "0.04", help: "by volume (the air: 0.04 %, the breath: about 4 %)" },
  ];

  // Puts the module and the page in the state s, value by value.
  function restore(s) {
    if ((s.air || "") !== (state.air || "")) {
      applyAir(s.air || "");
      const given = new Map((s.air || "").split(",").filter((p) => p).map((p) => p.split("=")));
      AIR_FIELDS.forEach((f) => { $(f.id).value = given.get(f.name) || ""; });
    }
    s.DTROU.forEach((v, i) => { if (v !== state.DTROU[i]) applyValue("DTROU", i, v); });
    for (const n of ["VINT", "SEMB", "DIAPAS"]) if (s[n] !== state[n]) applyValue(n, 0, s[n]);
    s.DOIGTE.forEach((row, k) => row.forEach((c, i) => { if (c !== state.DOIGTE[k][i]) applyValue("DOIGTE", [k, i], c); }));
    fields.forEach(showField);
    drawHoles();
    evaluate();
  }
  function undo() { if (at > 0) { at -= 1; restore(history[at]); drawButtons(); } }
  function redo() { if (at + 1 < history.length) { at += 1; restore(history[at]); drawButtons(); } }
  function reset() { restore(original); commit(); drawButtons(); }

  function drawButtons() {
    $("undo").disabled = at === 0;
    $("redo").disabled = at + 1 >= history.length;
  }

  // --- Controls ------------------------------------------------------------

  function rangeFor(name, index) {
    const v = parseFloat(valueOf(original, name, index));
    if (name === "DIAPAS") return [Math.min(380, v), Math.max(500, v)];
    // a value of 0: one mm, cm³ or mm² in the file's unit
    const q = QUANTITIES[name];
    const one = Math.pow(q.makerMm / LENGTH_UNITS[fileUnit][0], q.dim);
    const base = Math.abs(v) > 0 && isFinite(v) ? Math.abs(v) : one;
    return [base * (name === "DTROU" ? 0.2 : 0.25), base * (name === "DTROU" ? 2.5 : 3)];
  }

  function showField(f) {
    const si = valueOf(state, f.name, f.index);
    if (document.activeElement !== f.text || f.text.dataset.shown !== si) {
      f.text.value = toShown(si, f.name);
      f.text.classList.remove("invalid");
    }
    f.text.dataset.shown = si;
    f.unit.textContent = shownUnit(f.name);
    const [lo, hi] = rangeFor(f.name, f.index);
    const v = parseFloat(si);
    f.range.value = String(Math.round(((v - lo) / (hi - lo)) * 1000));
    f.row.classList.toggle("changed", si !== valueOf(original, f.name, f.index));
  }

  function addField(parent, name, index) {
    const q = QUANTITIES[name];
    const id = name + "-" + index;
    const row = document.createElement("div");
    row.className = "value";
    const label = document.createElement("label");
    label.htmlFor = id;
    label.textContent = name === "DTROU" ? q.label + " " + (index + 1) : q.label;
    label.title = q.help + (name === "DTROU" ? " " + (index + 1) : "");
    const box = document.createElement("span");
    const text = document.createElement("input");
    text.type = "text";
    text.id = id;
    text.inputMode = "decimal";
    text.autocomplete = "off";
    text.size = 9;
    const unit = document.createElement("span");
    unit.className = "unit";
    box.append(text, " ", unit);
    const range = document.createElement("input");
    range.type = "range";
    range.min = "0"; range.max = "1000"; range.step = "1";
    range.setAttribute("aria-label", label.textContent + " (slider)");
    row.append(label, box, range);
    parent.append(row);
    const f = { name, index, text, range, unit, row };
    fields.push(f);

    const typed = () => {
      const si = toFile(text.value, name);
      if (si === null) { text.classList.add("invalid"); return false; }
      try {
        applyValue(name, index, si);
      } catch (e) {
        text.classList.add("invalid");
        setStatus(e.message, true);
        return false;
      }
      text.classList.remove("invalid");
      text.dataset.shown = valueOf(state, name, index);
      setStatus("", false);
      evaluate();
      showField(f);
      return true;
    };
    text.addEventListener("input", typed);
    text.addEventListener("change", () => { if (typed()) commit(); showField(f); });
    text.addEventListener("keydown", (e) => { if (e.key === "Enter") { if (typed()) commit(); showField(f); } });
    range.addEventListener("input", () => {
      const [lo, hi] = rangeFor(name, index);
      const position = Number(range.value);
      const v = lo + ((hi - lo) * position) / 1000;
      // A short number, but one that stays at the slider's position: where
      // the slider's steps are finer than the digits shown, more digits,
      // else an arrow key would land back where it started.
      let digits = name === "DIAPAS" ? 5 : 4;
      let shown = Number(v.toPrecision(digits));
      while (digits < 9 && Math.round(((shown - lo) / (hi - lo)) * 1000) !== position) {
        shown = Number(v.toPrecision(++digits));
      }
      try { applyValue(name, index, String(shown)); } catch (e) { setStatus(e.message, true); return; }
      evaluate();
      showField(f);
    });
    range.addEventListener("change", commit);
  }

  function buildControls() {
    const box = $("values");
    box.textContent = "";
    fields.length = 0;
    const group = (text) => { const g = document.createElement("div"); g.className = "group"; g.textContent = text; box.append(g); };
    group("Pitch, vessel and window");
    addField(box, "DIAPAS", 0);
    addField(box, "VINT", 0);
    addField(box, "SEMB", 0);
    group("Air it is played in (all empty: the file's own RHO, GAMMA, PATM)");
    for (const a of AIR_FIELDS) {
      const row = document.createElement("div");
      row.className = "air";
      const label = document.createElement("label");
      label.htmlFor = a.id;
      label.textContent = a.label;
      label.title = a.help;
      const text = document.createElement("input");
      text.type = "text";
      text.id = a.id;
      text.inputMode = "decimal";
      text.autocomplete = "off";
      text.size = 9;
      text.placeholder = a.standard;
      const unit = document.createElement("span");
      unit.className = "unit";
      unit.textContent = a.unit;
      const holder = document.createElement("span");
      holder.append(text, " ", unit);
      row.append(label, holder);
      box.append(row);
      const changed = () => {
        try {
          applyAir(airText());
        } catch (e) {
          text.classList.add("invalid");
          setStatus(e.message, true);
          return;
        }
        AIR_FIELDS.forEach((f) => $(f.id).classList.remove("invalid"));
        setStatus("", false);
        evaluate();
        commit();
      };
      text.addEventListener("change", changed);
      text.addEventListener("keydown", (e) => { if (e.key === "Enter") changed(); });
    }
    group("Hole diameters, in the description's order");
    for (let i = 0; i < state.NTROU; ++i) addField(box, "DTROU", i);
    fields.forEach(showField);
  }

  // --- Results -------------------------------------------------------------

  const fmt = (v, digits) => (v === null || v === undefined ? "–" : Number(v).toFixed(digits));
  const signed = (v, digits) => (v === null || v === undefined ? "–" : (v > 0 ? "+" : v < 0 ? "−" : "") + Math.abs(v).toFixed(digits));
  // A note's target and its cents against it: those of its "target" when
  // the notes are judged against targets, the scale's otherwise.
  const targetOf = (n) => (n.target ? n.target.hz : n.target_hz);
  const centsOf = (n) => (n.target ? n.target.cents : n.cents);
  const left = (n) => Boolean(n.target) && n.target.weight === 0;

  // What the warning column says, by the rule of vrl's and vrl-tune's
  // pages: only what matters to a maker, a note without a mode or one
  // whose chosen mode lies more than 50 cents from its target; the
  // described warnings (the target below the first mode, above the last)
  // stay in the results, the cell's tooltip and the row's data-warning.
  const FAR_MODE_CENTS = 50;
  function warningText(n) {
    if (!n) return "";
    if (n.warning === "no_mode") return "no mode in the sweep";
    const c = centsOf(n);
    if (c === null || c === undefined || Math.abs(c) <= FAR_MODE_CENTS) return "";
    return "chosen mode " + Math.abs(c).toFixed(1) + (c > 0 ? " cents sharp" : " cents flat");
  }

  // --- Targets -------------------------------------------------------------

  const temperamentName = (name) => (temperaments.find((t) => t[0] === (name || "")) || [name, name])[1];
  const tonicIndex = () => (plan.tonic === null ? plan.degree1_tonic : plan.tonic);
  const tonicName = () => TONICS[tonicIndex()];

  // What the notes are judged against, in words.
  function targetsLabel() {
    const scale = plan.temperament ? temperamentName(plan.temperament) + " on " + tonicName() : "the equal-tempered scale";
    if (!plan.file) return plan.temperament ? scale : "the description's equal-tempered scale";
    return "the targets of " + plan.file + (plan.temperament ? ", the other degrees " + scale : "");
  }

  function readPlan() {
    const text = lastText(M._designer_plan());
    if (text === "") throw new Error(moduleMessage());
    plan = JSON.parse(text);
  }

  // Sends a temperament and a tonic (texts; "" for none, "" for degree 1's
  // note) to the module; throws with its message, the targets unchanged.
  function applyTemperament(name, tonic) {
    if (withStrings([name, tonic], (n, t) => M._designer_set_temperament(n, t)) !== 0) throw new Error(moduleMessage());
    readPlan();
    drawTargetControls();
  }

  function buildTargetControls() {
    const pick = $("temperament");
    pick.textContent = "";
    for (const [value, label, offsets] of temperaments) {
      const option = new Option(label, value);
      if (offsets) option.title = "cents from equal temperament, by the semitones above the tonic: " + offsets.map((c) => signed(c, 1)).join(" ");
      pick.append(option);
    }
    const tonic = $("tonic");
    tonic.textContent = "";
    TONICS.forEach((name, k) => tonic.append(new Option(name + " (" + LETTERS[k] + ")", String(k))));
    const chosen = () => {
      const name = pick.value;
      try {
        applyTemperament(name, name === "" ? "" : TONICS[Number(tonic.value)]);
      } catch (e) { setStatus(e.message, true); return; }
      setStatus("", false);
      evaluate();
    };
    pick.addEventListener("change", chosen);
    tonic.addEventListener("change", chosen);
    drawTargetControls();
  }

  function drawTargetControls() {
    $("temperament").value = plan.temperament || "";
    $("tonic").value = String(tonicIndex());
    $("tonic").disabled = !plan.temperament;
    $("targets-file").textContent = plan.file
      ? "The targets file " + plan.file + " sets its degrees; the temperament sets the others."
      : "";
    $("tuning-hint").textContent = "Deviation of each note from its target, in cents (positive: sharp), against " +
      targetsLabel() + ", as vrl --html draws it. The green band is ±5 cents, the yellow ±10.";
  }

  function buildTable() {
    const body = document.querySelector("#notes tbody");
    body.textContent = "";
    rows = [];
    holeButtons = [];
    for (let k = 0; k < state.NTESS; ++k) {
      const tr = document.createElement("tr");
      const cells = [];
      for (let c = 0; c < 6; ++c) { const td = document.createElement("td"); cells.push(td); tr.append(td); }
      // each cell's column name, shown over it on a narrow screen
      const heads = Array.from(document.querySelectorAll("#notes thead th"), (th) => th.textContent);
      cells[1].className = "name";
      cells[5].className = "warn";
      const fingers = document.createElement("td");
      fingers.className = "fingers";
      fingers.style.setProperty("--holes", String(state.NTROU));
      const buttons = [];
      for (let i = 0; i < state.NTROU; ++i) {
        const b = document.createElement("button");
        b.type = "button";
        b.className = "hole";
        b.addEventListener("click", () => {
          try { applyValue("DOIGTE", [k, i], state.DOIGTE[k][i] ? 0 : 1); } catch (e) { setStatus(e.message, true); return; }
          drawHoles();
          evaluate();
          commit();
        });
        buttons.push(b);
        fingers.append(b);
      }
      holeButtons.push(buttons);
      const listen = document.createElement("td");
      listen.className = "listen";
      [...cells, fingers, listen].forEach((td, c) => { td.dataset.label = heads[c]; });
      const play = document.createElement("button");
      play.type = "button";
      play.className = "play";
      play.textContent = "Play";
      play.addEventListener("click", () => playNote(k));
      listen.append(play);
      tr.append(fingers, listen);
      tr.addEventListener("mouseenter", () => pointAt(k));
      tr.addEventListener("focusin", () => pointAt(k));
      body.append(tr);
      rows.push({ tr, cells, play });
    }
    drawHoles();
  }

  function drawHoles() {
    holeButtons.forEach((buttons, k) => buttons.forEach((b, i) => {
      const closed = state.DOIGTE[k][i] !== 0;
      b.setAttribute("aria-pressed", closed ? "true" : "false");
      b.setAttribute("aria-label", "degree " + (k + 1) + ", hole " + (i + 1) + (closed ? ", closed" : ", open"));
      b.title = "hole " + (i + 1) + (closed ? ": closed" : ": open");
    }));
  }

  // The note under the pointer or with the focus: its reactance is drawn.
  function pointAt(k) {
    if (k === sweepNote) return;
    sweepNote = k;
    drawSweep();
    drawCurrent();
  }

  function drawCurrent() { rows.forEach((r, k) => r.tr.classList.toggle("current", k === sweepNote)); }

  function drawTable() {
    const notes = results ? results.notes : [];
    rows.forEach((r, k) => {
      const n = notes[k];
      const c = r.cells;
      c[0].textContent = n ? n.degree : k + 1;
      c[1].textContent = n ? n.name : "";
      drawTarget(c[2], n);
      c[3].textContent = n ? fmt(n.sounding_hz, 2) : "";
      const cents = n ? centsOf(n) : null;
      c[4].textContent = n ? signed(cents, 1) : "";
      if (n && left(n)) {
        const s = document.createElement("span");
        s.className = "offset";
        s.textContent = "not counted";
        c[4].append(" ", s);
      }
      c[4].className = cents === null ? "" : left(n) ? "left" : Math.abs(cents) <= 5 ? "good" : cents > 0 ? "sharp" : "flat";
      c[4].title = n && left(n) ? "weight 0: left out of the summary" : "";
      c[5].textContent = warningText(n);
      c[5].title = n && n.warning ? "the search says: " + n.warning.replace(/_/g, " ") : "";
      r.tr.dataset.warning = n && n.warning ? n.warning : "";
      r.play.setAttribute("aria-label", "play " + (n ? n.name : "") + ": predicted, then target");
    });
  }

  // The target of a note shown with its offset from the equal-tempered
  // note it names (the nearest to it, as the library names the degree),
  // when it has one, and where it comes from.
  function drawTarget(td, n) {
    td.textContent = "";
    td.title = "";
    if (!n) return;
    const hz = targetOf(n);
    td.append(fmt(hz, 2));
    if (!n.target || n.target.source === "scale" || hz === null || n.target_hz === null) return;
    const fromScale = 1200 * Math.log2(hz / n.target_hz);
    const steps = fromScale / 100;  // rounded half away from zero, as the library's std::round
    const named = fromScale - 100 * Math.sign(steps) * Math.round(Math.abs(steps));
    const offset = Math.abs(named) < 0.05 ? 0 : named;  // "0.0", never "−0.0"
    const from = n.target.source === "file" ? "the targets file" : temperamentName(plan.temperament) + " on " + tonicName();
    td.title = "from " + from + "; " + signed(offset, 1) + " cents from the equal-tempered " + n.name;
    const marks = (n.target.source === "file" ? "file " : "") + (Math.abs(offset) >= 0.05 ? signed(offset, 1) + " ¢" : "");
    if (marks !== "") {
      const s = document.createElement("span");
      s.className = "offset";
      s.textContent = marks.trim();
      td.append(" ", s);
    }
  }

  // The summary is the library's (the JSON's), over the notes that count.
  function drawSummary() {
    if (!results) { $("summary").textContent = "No results: " + failure; $("file-warnings").replaceChildren(); $("file-warnings-hint").textContent = ""; return; }
    const notes = results.notes;
    const s = results.summary;
    const worst = notes.find((n) => n.degree === s.max_degree);
    const warned = notes.filter((n) => warningText(n) !== "").length;
    const out = notes.length - s.notes;
    const worstCents = worst ? centsOf(worst) : null;
    $("summary").textContent =
      notes.length + " notes" + (out ? " (" + out + " of weight 0 left out)" : "") + "; " +
      s.within_5_cents + " within ±5 cents; RMS " + fmt(s.rms_cents, 1) + " cents" +
      (worst ? "; worst " + worst.name + " (degree " + worst.degree + ") " +
        (worstCents === null ? "without a mode" : "at " + signed(worstCents, 1) + " cents") : "") +
      (warned ? "; " + warned + " with a warning" : "") + "; against " + targetsLabel() + ".";
    // What the plausibility checks say of the description read in the
    // file's unit ("are the sizes in mm?"): the figures may be wrong.
    const list = $("file-warnings");
    $("file-warnings-hint").textContent = results.warnings.length === 0 ? "" :
      "Read in " + fileUnit + ", the description has values no vessel flute has, and the figures above may be wrong" +
      " (is the file's unit, under Units, the one it is written in?):";
    list.replaceChildren(...results.warnings.map((w) => {
      const li = document.createElement("li");
      li.textContent = w;
      return li;
    }));
    // The notes whose figure in the plain run's report is the pole of the
    // reactance: the table gives what they sound, the report does not.
    $("pole-warnings").replaceChildren(...results.notes.filter((n) => n.described && n.described.pole).map((n) => {
      const li = document.createElement("li");
      li.textContent = "degree " + n.degree + " (" + n.name + "): the plain run's " + fmt(n.described.sounding_hz, 1) +
        " Hz is the pole of the reactance, not a mode; " +
        (n.sounding_hz === null ? "the note has no mode in its sweep" : "the note sounds at " + fmt(n.sounding_hz, 1) + " Hz");
      return li;
    }));
  }

  // A chart's width in its own units: that of its box up to the static
  // page's tuning chart's 960 (drawn at its size, so that its labels keep
  // their size on a narrow screen and on a wide one), 960 scaled up on a
  // wider one.
  const chartWidth = (id) => { const w = $(id).clientWidth; return w > 0 ? Math.max(280, Math.min(960, Math.floor(w - 2))) : 960; };

  // The module's SVG text as an element (the static page's drawing).
  function svgOf(text) {
    const doc = new DOMParser().parseFromString(text, "image/svg+xml");
    return document.importNode(doc.documentElement, true);
  }

  // The tuning chart is the static page's, drawn by the module at the box's
  // width. Over it, each note's whole column answers the pointer as its row
  // in the table does; the column carries the mark's tooltip.
  function drawTuning(width) {
    const box = $("tuning-box");
    const text = results ? lastText(M._designer_tuning_chart(width || chartWidth("tuning-box"))) : "";
    if (text === "") { box.replaceChildren(); return; }
    const svg = svgOf(text);
    const notes = results.notes;
    const axis = svg.querySelector("line.zero-line");
    const [, , , H] = svg.getAttribute("viewBox").split(" ").map(Number);
    const x1 = Number(axis.getAttribute("x1")), x2 = Number(axis.getAttribute("x2"));
    const step = notes.length ? (x2 - x1) / notes.length : 0;
    const marks = svg.querySelectorAll("g.note-mark");
    notes.forEach((n, k) => {
      const column = document.createElementNS(SVG, "rect");
      for (const [name, v] of [["x", x1 + step * k], ["y", 0], ["width", step], ["height", H]]) column.setAttribute(name, String(v));
      column.setAttribute("class", "hit");
      column.dataset.note = String(k);
      const tip = document.createElementNS(SVG, "title");
      const said = marks[k] && marks[k].querySelector("title");
      tip.textContent = said ? said.textContent : n.name + " (degree " + n.degree + ")";
      column.append(tip);
      column.addEventListener("mouseenter", () => pointAt(k));
      svg.append(column);
    });
    box.replaceChildren(svg);
  }

  // The reactance chart of the note pointed at: the static page's.
  function drawSweep(width) {
    const notes = results ? results.notes : [];
    const n = notes[sweepNote];
    $("sweep-note").textContent = n ? n.name + " (degree " + n.degree + ")" : "–";
    const text = n ? lastText(M._designer_sweep_chart(sweepNote, width || chartWidth("sweep-box"))) : "";
    $("sweep-box").replaceChildren(...(text === "" ? [] : [svgOf(text)]));
  }

  // (both boxes measured before anything changes: one layout, not one per chart)
  function drawAll() {
    const widths = [chartWidth("tuning-box"), chartWidth("sweep-box")];
    drawSummary(); drawTuning(widths[0]); drawTable(); drawSweep(widths[1]);
  }

  // --- Sound ---------------------------------------------------------------

  let audio = null;
  function tone(ctx, hz, start, length) {
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = "sine";
    osc.frequency.value = hz;
    gain.gain.setValueAtTime(0, start);
    gain.gain.linearRampToValueAtTime(0.18, start + 0.05);
    gain.gain.setValueAtTime(0.18, start + length - 0.12);
    gain.gain.linearRampToValueAtTime(0, start + length);
    osc.connect(gain).connect(ctx.destination);
    osc.start(start);
    osc.stop(start + length + 0.02);
  }
  // The predicted pitch, then the target, each for 0.7 s.
  function playNote(k) {
    const n = results && results.notes[k];
    if (!n) return;
    audio = audio || new (window.AudioContext || window.webkitAudioContext)();
    const t = audio.currentTime + 0.05;
    if (n.sounding_hz !== null) tone(audio, n.sounding_hz, t, 0.7);
    const target = targetOf(n);
    if (target !== null) tone(audio, target, t + 0.85, 0.7);
  }

  // --- Units ---------------------------------------------------------------

  // Reads the file in unit (m, cm, mm, in) from the next evaluation on: the
  // values stay as written, their shown numbers and the plausibility
  // checks follow. Throws with the module's message on another name.
  function setFileUnit(unit) {
    if (withStrings([String(unit)], (u) => M._designer_set_unit(u)) !== 0) throw new Error(moduleMessage());
    fileUnit = String(unit).trim();
    if (state && state.air) applyAir(state.air);  // its RHO and PATM in the new unit
    $("file-unit").value = fileUnit;
    $("units").options[1].textContent = fileUnit + ", " + fileUnit + "³, " + fileUnit + "² (as in the file)";
  }
  function showFields() { fields.forEach((f) => { f.text.dataset.shown = ""; showField(f); }); }

  // --- Files ---------------------------------------------------------------

  const baseName = (path) => path.replace(/^.*[\\/]/, "") || "vrl.dat";
  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
  function descriptionBytes() {
    const bytes = lastBytes(M._designer_description_text());
    if (bytes.length === 0 && moduleMessage() !== "") throw new Error(moduleMessage());
    return bytes;
  }

  // --- Start ---------------------------------------------------------------

  async function start() {
    const embedded = $("vrl-description");
    // The name's bytes go to the module as they are (its results name the
    // input as vrl's do); the page shows them as the JSON does.
    const name = decodeBase64(embedded.dataset.input || "");
    inputName = new TextDecoder().decode(name);
    const bytes = decodeBase64(embedded.textContent);
    // The module is inlined: emscripten would still try fetch() on its
    // data: address first, which the page's policy refuses (an error in
    // the console) before it decodes the text itself. Without fetch for
    // the moment of the call, it decodes at once.
    const fetchNow = window.fetch;
    window.fetch = undefined;
    let made;
    try { made = createVrlModule(); } finally { window.fetch = fetchNow; }
    M = await made;
    temperaments = [temperaments[0], ...JSON.parse(lastText(M._designer_temperaments())).map(
      (t) => [t.name, TEMPERAMENT_LABELS[t.name] || t.name, t.offsets])];
    const p = bytesIn(bytes), q = bytesIn(name);
    const status = M._designer_load(p, bytes.length, q, name.length);
    M._free(p); M._free(q);
    if (status !== 0) throw new Error(moduleMessage());
    setFileUnit(embedded.dataset.unit || "m");
    const targets = $("vrl-targets");
    if (targets) {
      if (targets.dataset.name !== undefined) {
        const file = decodeBase64(targets.textContent);
        const fileName = decodeBase64(targets.dataset.name);
        const fp = bytesIn(file), fq = bytesIn(fileName);
        const loaded = M._designer_load_targets(fp, file.length, fq, fileName.length);
        M._free(fp); M._free(fq);
        if (loaded !== 0) throw new Error(moduleMessage());
      }
      const tonic = targets.dataset.tonic === undefined ? "" : TONICS[Number(targets.dataset.tonic)] || "";
      applyTemperament(targets.dataset.temperament || "", tonic);
    }
    readPlan();
    const stateText = lastText(M._designer_state());
    if (stateText === "") throw new Error(moduleMessage());
    state = JSON.parse(stateText);
    state.air = "";  // the file's own air
    original = clone(state);
    history = [clone(state)];
    at = 0;
    $("title").textContent = state.title || "vrl designer";
    $("input-name").textContent = inputName;
    document.title = (state.title || inputName) + " – vrl designer";
    buildControls();
    buildTargetControls();
    buildTable();
    evaluate();
    drawCurrent();
    drawButtons();
    // the charts are drawn at their boxes' width: again when it changes
    let width = window.innerWidth;
    window.addEventListener("resize", () => {
      if (window.innerWidth === width) return;
      width = window.innerWidth;
      drawTuning();
      drawSweep();
    });
    $("undo").addEventListener("click", undo);
    $("redo").addEventListener("click", redo);
    $("reset").addEventListener("click", reset);
    $("units").addEventListener("change", (e) => { units = e.target.value; showFields(); });
    $("file-unit").addEventListener("change", (e) => {
      try { setFileUnit(e.target.value); } catch (err) { setStatus(err.message, true); return; }
      setStatus("", false);
      evaluate();
      showFields();
    });
    $("download-description").addEventListener("click", () => {
      try { download(baseName(inputName), descriptionBytes(), "text/plain"); } catch (e) { setStatus(e.message, true); }
    });
    $("download-results").addEventListener("click", () => {
      download(baseName(inputName).replace(/\.[^.]*$/, "") + ".json", new TextEncoder().encode(resultsText), "application/json");
    });
    document.addEventListener("keydown", (e) => {
      // a number field keeps the browser's own undo of its text; on a
      // slider, as everywhere else, the keys undo and redo the values
      if (!(e.ctrlKey || e.metaKey) || (e.target.tagName === "INPUT" && e.target.type === "text")) return;
      const key = e.key.toLowerCase();
      if (key === "z" && !e.shiftKey) { e.preventDefault(); undo(); }
      else if (key === "y" || (key === "z" && e.shiftKey)) { e.preventDefault(); redo(); }
    });
  }

  // The test interface: scripts and tests drive the page through it.
  // A page that cannot start says so where the results would be, and its
  // promise rejects with that text.
  const ready = start().catch((e) => {
    const said = "This page cannot show the description: " + reason(e);
    setStatus(said, true);
    $("summary").textContent = said;
    throw new Error(said);
  });
  window.vrlDesigner = {
    ready,
    results: () => resultsText,
    state: () => clone(state),
    set(name, index, value) {
      if (name === "DOIGTE") applyValue(name, index, value ? 1 : 0);
      else applyValue(name, index, String(value));
      fields.forEach((f) => { if (f.name === name && (name !== "DTROU" || f.index === index)) showField(f); });
      if (name === "DOIGTE") drawHoles();
      evaluate();
      commit();
      return resultsText;
    },
    // one character per byte (code 0 to 255), so that no byte is lost
    descriptionText: () => Array.from(descriptionBytes(), (b) => String.fromCharCode(b)).join(""),
    descriptionBytes: () => descriptionBytes(),
    undo, redo, reset,
    // judges the notes against a temperament (null or "" for none) on a
    // tonic (a note name as DO, F#, SIb; omitted: the note of degree 1),
    // as the controls do; returns results(); throws on a name the module
    // refuses
    setTemperament(name, tonic) {
      applyTemperament(name || "", tonic || "");
      setStatus("", false);
      evaluate();
      return resultsText;
    },
    sweep: (note) => JSON.parse(lastText(M._designer_sweep(note))),
    // the module's SVG text of the tuning chart and of a note's reactance
    // chart (0-based) at a width, as the page places them ("" without results)
    tuningChart: (width) => (results ? lastText(M._designer_tuning_chart(width)) : ""),
    sweepChart: (note, width) => (results ? lastText(M._designer_sweep_chart(note, width)) : ""),
    // the temperaments the list offers: [[name, label, offsets or null]]
    temperaments: () => clone(temperaments),
    // reads the file in "m", "cm", "mm" or "in", as the list does (the
    // values unchanged, the plausibility checks in that unit); returns
    // results(); throws on another name
    setUnit(unit) {
      setFileUnit(unit);
      setStatus("", false);
      evaluate();
      showFields();
      return resultsText;
    },
    // the file's unit and the unit shown ("maker" or "file")
    units: () => ({ file: fileUnit, shown: units }),
    // milliseconds of the last update: {update, evaluation}
    timing: () => ({ update: lastUpdateMs, evaluation: lastEvaluationMs }),
    // what the tuner (tuner.js) reads: the module, the notes of the last
    // results, the note selected (0-based: pointed at or focused), a
    // note's target in hertz, the description's name, and the page's
    // download of a file
    hooks: {
      module: () => M,
      notes: () => (results ? results.notes : []),
      selected: () => sweepNote,
      targetOf: (n) => targetOf(n),
      inputName: () => inputName,
      download: (name, bytes, type) => download(name, bytes, type),
    },
  };
})();
