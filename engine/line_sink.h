// The trace of the public evaluate as a std::ostream: the note routines
// write their console lines to a stream, and a caller of the library gets
// them one line at a time through its TraceSink, without a stream of its
// own.
#ifndef VRL_ENGINE_LINE_SINK_H_
#define VRL_ENGINE_LINE_SINK_H_

#include <ostream>
#include <streambuf>
#include <string>

#include "vrl/evaluation.h"

namespace vrl {

// A stream buffer that hands each line written to it to a sink, without
// its line end (LF). The sink is held by reference and must outlive the
// buffer. An exception the sink throws leaves the buffer through the write
// that completed the line; the line is then dropped.
class LineSinkBuffer : public std::streambuf {
 public:
  explicit LineSinkBuffer(const TraceSink& sink) : sink_(sink) {}

  // Hands the last line to the sink when the text written so far does not
  // end with a line end; otherwise does nothing. Not done by the
  // destructor, which may run while a sink's exception unwinds.
  void finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  void end_line();

  const TraceSink& sink_;
  std::string line_;
};

// A LineSinkBuffer with its stream. The stream rethrows what the sink
// throws (a plain std::ostream would swallow it and only set badbit, and
// the caller would get a trace cut short and no error).
struct LineSinkStream {
  explicit LineSinkStream(const TraceSink& sink) : buffer(sink), stream(&buffer) {
    stream.exceptions(std::ios::badbit);
  }

  LineSinkBuffer buffer;
  std::ostream stream;
};

}  // namespace vrl

#endif  // VRL_ENGINE_LINE_SINK_H_
