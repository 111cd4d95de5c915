// The evaluation of one note: fingering, hole and embouchure corrections,
// the 100-point frequency sweep of the reactance, the zero crossings, the
// playing mode and its deviation, and the console summary line.
#ifndef VRL_ENGINE_NOTE_H_
#define VRL_ENGINE_NOTE_H_

#include <ostream>

#include "acoustics/lvorel.h"
#include "engine/run.h"

namespace vrl {

// Once per run, before the first note: SCOL from DCOL (with 3.14159/4, not
// pi/4), NPTS, and the holes' powers PCOR of the length correction (they do
// not change with the fingering). Returns 1/SCOL, which the notes use.
double prepare_sweep(Run& run);

// Evaluates note run.NDEG, leaving OREF, OTUBE, CENTS, SJUS and DLEMB in run
// for its result block. inv_scol is the value prepare_sweep returned. The
// note's diagnostic lines go to the trace con; with a null con nothing is
// formatted, and every value comes out the same to the bit.
void evaluate_note(Run& run, double inv_scol, std::ostream* con);

// evaluate_note in its two parts. prepare_note: the fingering, the hole
// and embouchure corrections (with their trace lines), LEMB and OREF.
// described_search: the sweep around OREF, the zero crossings, the mode
// and the summary line.
void prepare_note(Run& run, double inv_scol, std::ostream* con);
void described_search(Run& run, std::ostream* con);

// The factors of the resonator's response that stay fixed along any sweep
// of the note (acoustics/lvorel.h), after prepare_note. The searches below
// that take them give the same values to the bit as the ones without,
// which form them again: a note searched both ways forms them once.
LvorelSweep note_sweep(const Run& run);
void described_search(Run& run, const LvorelSweep& sweep, std::ostream* con);

// The note as it sounds, into run.sound, after prepare_note: the sweep
// around AIM (an angular frequency), its true zeros and the one nearest
// AIM, proxi's rule (a tie goes to the upper zero). described_ran: the
// described search ran on this note, so its sweep serves when AIM is OREF
// and run.sound.described_pole says whether it took the pole. Nothing of
// the described fields, nor the running sign, changes; nothing is traced.
void sound_search(Run& run, float AIM, bool described_ran);
void sound_search(Run& run, const LvorelSweep& sweep, float AIM, bool described_ran);

// prepare_note and sound_search, without the described search.
void evaluate_sound_note(Run& run, double inv_scol, float AIM);

}  // namespace vrl

#endif  // VRL_ENGINE_NOTE_H_
