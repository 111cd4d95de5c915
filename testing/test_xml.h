// Helpers of the tests that read the HTML report back: a page parsed as
// XML with libxml2 and queried with XPath in the XHTML (h:) and SVG (s:)
// namespaces, and the floats of its data- attributes.
#ifndef VRL_TESTING_TEST_XML_H_
#define VRL_TESTING_TEST_XML_H_

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlversion.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/float_bits.h"

namespace vrl {

// The error handler's argument became const in libxml2 2.12.
#if LIBXML_VERSION >= 21200
using XmlErrorArgument = const xmlError*;
#else
using XmlErrorArgument = xmlErrorPtr;
#endif

// A page parsed as XML, with XPath queries in the XHTML (h:) and SVG (s:)
// namespaces.
class XmlPage {
 public:
  explicit XmlPage(const std::string& text) {
    errors_.clear();
    xmlSetStructuredErrorFunc(&errors_, &XmlPage::collect);
    doc_ = xmlReadMemory(text.data(), static_cast<int>(text.size()), "page.html", "UTF-8", XML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (doc_ != nullptr) {
      context_ = xmlXPathNewContext(doc_);
      xmlXPathRegisterNs(context_, BAD_CAST "h", BAD_CAST "http://www.w3.org/1999/xhtml");
      xmlXPathRegisterNs(context_, BAD_CAST "s", BAD_CAST "http://www.w3.org/2000/svg");
    }
  }
  ~XmlPage() {
    if (context_ != nullptr) xmlXPathFreeContext(context_);
    if (doc_ != nullptr) xmlFreeDoc(doc_);
  }
  XmlPage(const XmlPage&) = delete;
  XmlPage& operator=(const XmlPage&) = delete;

  // Well-formed: parsed, and not one error or warning on the way.
  bool well_formed() const { return doc_ != nullptr && errors_.empty(); }
  const std::string& errors() const { return errors_; }

  // The nodes an XPath expression selects, in document order.
  std::vector<xmlNodePtr> all(const std::string& xpath, xmlNodePtr from = nullptr) const {
    std::vector<xmlNodePtr> nodes;
    if (context_ == nullptr) return nodes;
    context_->node = from != nullptr ? from : xmlDocGetRootElement(doc_);
    xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context_);
    EXPECT_NE(found, nullptr) << "bad XPath " << xpath;
    if (found == nullptr) return nodes;
    if (found->nodesetval != nullptr) {
      for (int i = 0; i < found->nodesetval->nodeNr; ++i) nodes.push_back(found->nodesetval->nodeTab[i]);
    }
    xmlXPathFreeObject(found);
    return nodes;
  }
  // The one node an expression selects; null (and a failure) otherwise.
  xmlNodePtr one(const std::string& xpath, xmlNodePtr from = nullptr) const {
    std::vector<xmlNodePtr> nodes = all(xpath, from);
    EXPECT_EQ(nodes.size(), 1u) << xpath;
    return nodes.size() == 1 ? nodes[0] : nullptr;
  }

  static std::string attribute(xmlNodePtr node, const char* name) {
    if (node == nullptr) return "(no node)";
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    if (value == nullptr) return "(no attribute " + std::string(name) + ")";
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
  }
  static std::string text(xmlNodePtr node) {
    if (node == nullptr) return "(no node)";
    xmlChar* value = xmlNodeGetContent(node);
    std::string text(value != nullptr ? reinterpret_cast<const char*>(value) : "");
    xmlFree(value);
    return text;
  }

 private:
  static void collect(void* user, XmlErrorArgument error) {
    std::string& errors = *static_cast<std::string*>(user);
    errors += "line " + std::to_string(error->line) + ": " + (error->message != nullptr ? error->message : "?");
  }

  xmlDocPtr doc_ = nullptr;
  xmlXPathContextPtr context_ = nullptr;
  std::string errors_;
};

// The float a data- attribute holds; NaN for "null".
inline float float_of(const std::string& text) {
  if (text == "null") return std::nanf("");
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  EXPECT_EQ(end, text.c_str() + text.size()) << "not a number: \"" << text << "\"";
  return value;
}

// Equal to the bit, or both not finite (the page writes "null" for both).
inline ::testing::AssertionResult same_float(float shown, float expected) {
  if (!std::isfinite(expected) && !std::isfinite(shown)) return ::testing::AssertionSuccess();
  if (std::bit_cast<std::uint32_t>(shown) == std::bit_cast<std::uint32_t>(expected))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << hex_bits(shown) << " (" << shown << ") is not " << hex_bits(expected) << " ("
                                       << expected << ")";
}

}  // namespace vrl

#endif  // VRL_TESTING_TEST_XML_H_
