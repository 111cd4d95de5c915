// The tolerance study's Monte Carlo run: the draws, the threads (each with
// its own objective, one run kept for all its samples), the reduction in
// sample order, and the slopes of the linearised estimate.
#include "tuner/tolerance.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/evaluation.h"
#include "engine/parallel.h"
#include "textio/errors.h"
#include "tuner/tuning.h"
#include "vrl/summary.h"

namespace vrl {

namespace {

std::uint64_t splitmix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The relative step of the central differences: large enough to see the
// slope through the float rounding of the sweep, small against any spread
// a maker states.
constexpr double kSlopeStep = 1e-3;

// The cents of every degree for values, unweighted: the objective's targets
// all weigh 1 here, the weights kept apart for the share within.
std::vector<DegreeTarget> unweighted(std::vector<DegreeTarget> targets) {
  for (DegreeTarget& t : targets) t.weight = 1.0f;
  return targets;
}

// The values the model takes with either sign (an angle, the terms of
// the embouchure correction): their draws may cross zero.
bool either_sign(TunedRecord r) {
  return r == TunedRecord::kPHASE || r == TunedRecord::kDLEMB0 || r == TunedRecord::kLEVRES ||
         r == TunedRecord::kPAREMB;
}

double percentile(const std::vector<double>& sorted, double p) {
  const double rank = static_cast<double>(sorted.size() - 1) * p / 100.0;
  const std::size_t lo = static_cast<std::size_t>(std::floor(rank));
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  const double f = rank - static_cast<double>(lo);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * f;
}

}  // namespace

std::vector<ToleranceRequest> parse_tolerance(std::string_view spreads) {
  const auto bad = [&](std::string_view item, const std::string& why) {
    return OptionError("--tolerance: " + quote_token(item) + " " + why +
                       " (expected NAME=SIGMA or NAME=P%, e.g. DTROU=0.05,VINT=1%)");
  };
  if (trim_entry(spreads).empty()) throw OptionError("--tolerance: no value given (expected e.g. DTROU=0.05,VINT=1%)");
  std::vector<ToleranceRequest> requests;
  for (const std::string_view item : split_entries(spreads)) {
    if (item.empty()) throw OptionError("--tolerance: empty entry in " + quote_token(spreads));
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) throw bad(item, "has no '='");
    ToleranceRequest r;
    r.value = parse_value_name("--tolerance", trim_entry(item.substr(0, equals)));
    std::string_view number = trim_entry(item.substr(equals + 1));
    if (!number.empty() && number.back() == '%') {
      r.percent = true;
      number = trim_entry(number.substr(0, number.size() - 1));
    }
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), r.sigma);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(r.sigma) ||
        r.sigma < 0.0) {
      throw bad(item, "does not give a spread that is a number >= 0");
    }
    for (const ToleranceRequest& other : requests) {
      if (other.value == r.value) throw bad(item, "names " + value_name(r.value) + " a second time");
    }
    requests.push_back(r);
  }
  return requests;
}

std::vector<ToleranceValue> tolerance_values(const std::vector<ToleranceRequest>& requests, const Description& d,
                                             LengthUnit unit) {
  std::vector<ToleranceValue> values;
  const auto add = [&](const VariedValue& v, const ToleranceRequest& r) {
    const float nominal = value_of(d, v);
    if (!std::isfinite(nominal)) throw OptionError("--tolerance: " + value_name(v) + " is not a finite number");
    if (r.percent && nominal == 0.0f && r.sigma > 0.0) {
      throw OptionError("--tolerance: " + value_name(v) +
                        " is 0 in the description, so a percentage of it is no spread (give the spread in its unit)");
    }
    const double sigma = r.percent ? std::fabs(static_cast<double>(nominal)) * r.sigma / 100.0
                                   : from_maker(v, r.sigma, unit);
    if (!either_sign(v.record) && sigma * kToleranceCut > std::fabs(static_cast<double>(nominal))) {
      throw OptionError("--tolerance: the spread of " + value_name(v) +
                        " is more than a quarter of its value (its draws would cross zero)");
    }
    for (ToleranceValue& t : values) {
      if (t.value == v) {
        t.sigma = sigma;
        return;
      }
    }
    values.push_back({v, nominal, sigma});
  };
  // Every hole first for a record without an index, then the entries with
  // one, which override it.
  for (const ToleranceRequest& r : requests) {
    if (r.value.hole >= 0 && per_hole(r.value.record) && r.value.hole >= d.NTROU) {
      throw OptionError("--tolerance: " + value_name(r.value) + " is beyond the description's " +
                        std::to_string(d.NTROU) + (d.NTROU == 1 ? " hole" : " holes"));
    }
  }
  const auto every_hole_named = [&](TunedRecord record) {
    return std::any_of(requests.begin(), requests.end(),
                       [&](const ToleranceRequest& o) { return o.value.record == record && o.value.hole < 0; });
  };
  for (const ToleranceRequest& r : requests) {
    if (r.value.hole < 0) {
      for (int i = 0; i < d.NTROU; ++i) add({r.value.record, i}, r);
    } else if (!(per_hole(r.value.record) && every_hole_named(r.value.record))) {
      add(r.value, r);
    }
  }
  for (const ToleranceRequest& r : requests) {
    if (r.value.hole >= 0 && per_hole(r.value.record)) add(r.value, r);
  }
  return values;
}

double tolerance_draw(std::uint64_t seed, std::uint64_t sample, std::uint64_t value) {
  const std::uint64_t key = splitmix64(splitmix64(splitmix64(seed) ^ sample) ^ value);
  const std::uint64_t a = splitmix64(key), b = splitmix64(key ^ 0xD1B54A32D192ED03ull);
  // u1 in (0, 1], u2 in [0, 1), 53 bits each.
  const double u1 = static_cast<double>((a >> 11) + 1) * 0x1.0p-53;
  const double u2 = static_cast<double>(b >> 11) * 0x1.0p-53;
  const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  return std::clamp(z, -kToleranceCut, kToleranceCut);
}

ToleranceResult tolerance_study(const Description& d, const ToleranceSettings& settings) {
  check_description(d);
  if (d.NTESS <= 0) throw TuneError("the description has no degree to study");
  if (settings.samples < 1 || settings.samples > kMaxToleranceSamples) {
    throw TuneError("the number of samples must lie from 1 to " + std::to_string(kMaxToleranceSamples));
  }
  if (settings.threads < 0) throw TuneError("the number of threads must be 0 (every core) or more");
  const std::size_t notes = static_cast<std::size_t>(d.NTESS);
  if (!settings.targets.empty() && settings.targets.size() != notes) {
    throw TuneError("the targets are not one per degree");
  }
  const std::size_t n = settings.values.size();
  std::vector<VariedValue> varied;
  std::vector<float> nominal;
  for (const ToleranceValue& v : settings.values) {
    varied.push_back(v.value);
    nominal.push_back(v.nominal);
  }
  const std::vector<DegreeTarget> targets = unweighted(settings.targets);

  ToleranceResult result;
  result.values = settings.values;
  result.samples = settings.samples;
  result.seed = settings.seed;
  result.notes.resize(notes);

  // The cents at the description's values and the slopes.
  {
    CentsObjective objective(d, varied, targets);
    std::vector<double> centre(notes), up(notes), down(notes);
    objective.evaluate(nominal, centre);
    for (std::size_t k = 0; k < notes; ++k) {
      NoteSpread& s = result.notes[k];
      s.degree = static_cast<int>(k) + 1;
      s.weight = settings.targets.empty() ? 1.0f : settings.targets[k].weight;
      const float c = objective.last_cents()[k];
      s.nominal = std::isfinite(c) ? static_cast<float>(centre[k]) : std::numeric_limits<float>::quiet_NaN();
      s.slope.assign(n, 0.0);
    }
    std::vector<float> values = nominal;
    std::vector<bool> up_mode(notes), down_mode(notes);
    for (std::size_t j = 0; j < n; ++j) {
      const double v = static_cast<double>(nominal[j]);
      const double h = v != 0.0 ? std::fabs(v) * kSlopeStep : kSlopeStep;
      values[j] = static_cast<float>(v + h);
      const double hi = static_cast<double>(values[j]);
      objective.evaluate(values, up);
      for (std::size_t k = 0; k < notes; ++k) up_mode[k] = std::isfinite(objective.last_cents()[k]);
      values[j] = static_cast<float>(v - h);
      const double lo = static_cast<double>(values[j]);
      objective.evaluate(values, down);
      for (std::size_t k = 0; k < notes; ++k) down_mode[k] = std::isfinite(objective.last_cents()[k]);
      values[j] = nominal[j];
      for (std::size_t k = 0; k < notes; ++k) {
        // The step actually taken, after the rounding to float.
        result.notes[k].slope[j] = up_mode[k] && down_mode[k] ? (up[k] - down[k]) / (hi - lo)
                                                               : std::numeric_limits<double>::quiet_NaN();
      }
    }
    for (NoteSpread& s : result.notes) {
      double sum = 0.0;
      for (std::size_t j = 0; j < n; ++j) {
        const double term = s.slope[j] * settings.values[j].sigma;
        sum += settings.values[j].sigma == 0.0 ? 0.0 : term * term;
      }
      s.linear_sd = std::sqrt(sum);
    }
  }

  // Every sample's cents in its own slot: [sample * notes + k].
  const long samples = settings.samples;
  // Every figure the objective gives here is a float (a note's CENTS, or
  // kNoModeCents, the weights set to 1), so floats hold them exactly, in
  // half the memory.
  std::vector<float> cents(static_cast<std::size_t>(samples) * notes);
  std::vector<unsigned char> no_mode(cents.size());
  constexpr long kChunk = 16;
  result.threads = static_cast<int>(std::clamp<long>(thread_count(settings.threads), 1, (samples + kChunk - 1) / kChunk));
  std::atomic<long> done{0};
  const auto progress = [&] { settings.progress(done.load(), samples); };
  // Each thread evaluates on an objective of its own.
  share_out(
      result.threads, samples, kChunk,
      [&]() -> ChunkWork {
        auto objective = std::make_shared<CentsObjective>(d, varied, targets);
        return [&, objective, values = std::vector<float>(n), row = std::vector<double>(notes)](long first,
                                                                                               long last) mutable {
          for (long i = first; i < last; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
              const double z = tolerance_draw(settings.seed, static_cast<std::uint64_t>(i), j);
              values[j] = static_cast<float>(static_cast<double>(nominal[j]) + settings.values[j].sigma * z);
            }
            const std::size_t at = static_cast<std::size_t>(i) * notes;
            objective->evaluate(values, row);
            for (std::size_t k = 0; k < notes; ++k) {
              cents[at + k] = static_cast<float>(row[k]);
              no_mode[at + k] = !std::isfinite(objective->last_cents()[k]);
            }
          }
          done.fetch_add(last - first);
        };
      },
      settings.progress ? std::function<void()>(progress) : std::function<void()>());
  if (settings.progress) settings.progress(samples, samples);

  // The reduction, each note's in sample order; the notes share the
  // threads (the sort of each note's cents is most of the work).
  share_out(result.threads, static_cast<long>(notes), 1, [&]() -> ChunkWork {
    return [&, column = std::vector<double>(static_cast<std::size_t>(samples))](long first_note,
                                                                                long last_note) mutable {
      for (auto k = static_cast<std::size_t>(first_note); k < static_cast<std::size_t>(last_note); ++k) {
        NoteSpread& s = result.notes[k];
        // Deviations from the first sample: identical samples give a
        // spread of exactly zero.
        const double first = static_cast<double>(cents[k]);
        double sum = 0.0, squares = 0.0;
        for (long i = 0; i < samples; ++i) {
          const std::size_t at = static_cast<std::size_t>(i) * notes + k;
          const double c = static_cast<double>(cents[at]);
          column[static_cast<std::size_t>(i)] = c;
          sum += c - first;
          squares += (c - first) * (c - first);
          s.without_mode += no_mode[at];
          if (std::fabs(c) <= kToleranceCents) ++s.within;
        }
        const double count = static_cast<double>(samples);
        s.mean = first + sum / count;
        s.sd = samples > 1 ? std::sqrt(std::max(0.0, (squares - sum * sum / count) / (count - 1.0))) : 0.0;
        std::sort(column.begin(), column.end());
        s.p5 = percentile(column, 5.0);
        s.p25 = percentile(column, 25.0);
        s.median = percentile(column, 50.0);
        s.p75 = percentile(column, 75.0);
        s.p95 = percentile(column, 95.0);
      }
    };
  });
  for (long i = 0; i < samples; ++i) {
    const float* row = cents.data() + static_cast<std::size_t>(i) * notes;
    bool all = true;
    for (std::size_t k = 0; all && k < notes; ++k) {
      all = result.notes[k].weight == 0.0f || std::fabs(static_cast<double>(row[k])) <= kToleranceCents;
    }
    result.within_all += all ? 1 : 0;
  }
  return result;
}

}  // namespace vrl
