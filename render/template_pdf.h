// The drilling template (render/template_svg.h) as a PDF page through
// cairo, at true scale: the page is A4 (or larger, as large as the
// drawing), one millimetre of the drawing one millimetre of paper. Built
// only where cairo is (VRL_WITH_CAIRO); vrl-tune alone links it.
#ifndef VRL_RENDER_TEMPLATE_PDF_H_
#define VRL_RENDER_TEMPLATE_PDF_H_

#include <string>

#include "render/template_svg.h"

namespace vrl {

// The PDF document's bytes. Throws Error (kFile, stream name) when cairo
// cannot make it. Ends cairo's and fontconfig's static data: called once
// a process, as vrl-tune does.
std::string template_pdf(const DrillTemplate& t, const std::string& name);

}  // namespace vrl

#endif  // VRL_RENDER_TEMPLATE_PDF_H_
