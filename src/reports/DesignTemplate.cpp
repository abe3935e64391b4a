// The designer's template goes through the engine's own reader first, so a
// file the run would refuse never opens; then the XML tree is walked and
// every node that the model would not write back refuses the file.
#include "reports/DesignTemplate.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "reports/ReportTemplate.h"

namespace {

// Copies the element name and the attributes in file order; children and text are left to Parse.
// pugixml keeps an attribute given twice, but Get and Set reach just the first of that name, so a
// repeat refuses the file.
TDesignNode NodeOf(const pugi::xml_node& node) {
  TDesignNode n;
  n.Element = node.name();
  std::set<std::string> seen;
  for (const auto& a : node.attributes()) {
    if (!seen.insert(a.name()).second)
      throw ERefusedValue(std::string("the attribute ") + a.name() + " is given twice in <" + node.name() + ">");
    n.Attributes.emplace_back(a.name(), a.value());
  }
  return n;
}

// A child that is not the element expected (any element: null) refuses the
// file, saying what it is; text is taken only inside objects.
void ExpectChild(const pugi::xml_node& parent, const pugi::xml_node& child, const char* element, std::string* text) {
  const std::string where = std::string(" inside <") + parent.name() + ">";
  switch (child.type()) {
    case pugi::node_element:
      // Parse calls this in two ways: with text null the child has to be an element, of the name
      // asked for or of any name; with text given, for the parts of an object, an element is
      // refused and character data is collected.
      if (!text && (!element || std::string(child.name()) == element)) return;
      throw ERefusedValue(std::string("the element <") + child.name() + ">" + where + " cannot be edited");
    case pugi::node_pcdata:
    case pugi::node_cdata:
      // Plain text and CDATA pieces are joined in one string, so PutNode writes a CDATA section
      // back as escaped text.
      if (!text) throw ERefusedValue("text" + where + " cannot be edited");
      *text += child.value();
      return;
    case pugi::node_comment: throw ERefusedValue("a comment" + where + " would be lost");
    default: throw ERefusedValue("a processing instruction" + where + " would be lost");
  }
}

// Attributes go out in vector order, which is what keeps the order of the file. An empty Text adds
// no node, so the element stays without content.
void PutNode(pugi::xml_node node, const TDesignNode& n) {
  for (const auto& [k, v] : n.Attributes) node.append_attribute(k.c_str()).set_value(v.c_str());
  if (!n.Text.empty()) node.append_child(pugi::node_pcdata).set_value(n.Text.c_str());
}

}  // namespace

bool TDesignNode::Has(const std::string& key) const {
  for (const auto& a : Attributes)
    if (a.first == key) return true;
  return false;
}

// An attribute that is present but empty gives the empty text, not def; Number takes def in both
// cases.
std::string TDesignNode::Get(const std::string& key, const std::string& def) const {
  for (const auto& a : Attributes)
    if (a.first == key) return a.second;
  return def;
}

double TDesignNode::Number(const std::string& key, double def) const {
  const std::string t = Get(key);
  if (t.empty()) return def;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The whole text has to be a finite number: 12.5 is taken, while 12mm stops at the first m and
  // gives def, as inf and nan do.
  return *end == 0 && std::isfinite(v) ? v : def;
}

// Just 1, true and True count as set; a present attribute with other text, even an empty one, is
// false whatever def says.
bool TDesignNode::Flag(const std::string& key, bool def) const {
  if (!Has(key)) return def;
  const std::string t = Get(key);
  return t == "1" || t == "true" || t == "True";
}

void TDesignNode::Set(const std::string& key, const std::string& value) {
  for (auto& a : Attributes)
    if (a.first == key) {
      a.second = value;
      return;
    }
  Attributes.emplace_back(key, value);
}

void TDesignNode::SetNumber(const std::string& key, double value) { Set(key, DesignNumberText(value)); }

void TDesignNode::Erase(const std::string& key) {
  std::erase_if(Attributes, [&](const auto& a) { return a.first == key; });
}

std::string DesignNumberText(double value) {
  // Rounding comes first so that the test for zero also catches small negatives: -0.001 rounds to
  // minus zero, which would print as -0.00, and comes out as 0.
  const double r = std::nearbyint(value * 100) / 100;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", r == 0 ? 0.0 : r);
  // The two fixed decimals guarantee a point, so stripping zeros cannot eat into the whole part:
  // 100.00 becomes 100. and then 100, and 12.50 becomes 12.5.
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

TDesignTemplate TDesignTemplate::Parse(const std::string& xmlText) {
  // What the run refuses, the designer refuses with the same reason.
  (void)TReportTemplate::Parse(xmlText);
  pugi::xml_document doc;
  // By default the parser drops comments and processing instructions; asking for them puts them in
  // the tree, where ExpectChild or the loop over the top nodes can refuse them rather than lose
  // them in silence.
  const unsigned options = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;
  const auto parsed = doc.load_buffer(xmlText.data(), xmlText.size(), options);
  if (!parsed) throw ERefusedValue(std::string("not a report template (") + parsed.description() + ")");
  TDesignTemplate t;
  for (const auto& top : doc.children()) {
    if (top.type() == pugi::node_element && std::string(top.name()) == "report") continue;
    if (top.type() == pugi::node_declaration) continue;
    throw ERefusedValue("what stands beside <report> would be lost");
  }
  const pugi::xml_node root = doc.child("report");
  t.Root = NodeOf(root);
  for (const auto& pageNode : root.children()) {
    ExpectChild(root, pageNode, "page", nullptr);
    TDesignPage page;
    page.Node = NodeOf(pageNode);
    for (const auto& bandNode : pageNode.children()) {
      ExpectChild(pageNode, bandNode, "band", nullptr);
      TDesignBand band;
      band.Node = NodeOf(bandNode);
      for (const auto& objectNode : bandNode.children()) {
        ExpectChild(bandNode, objectNode, nullptr, nullptr);
        TDesignNode object = NodeOf(objectNode);
        for (const auto& part : objectNode.children()) ExpectChild(objectNode, part, nullptr, &object.Text);
        band.Objects.push_back(std::move(object));
      }
      page.Bands.push_back(std::move(band));
    }
    t.Pages.push_back(std::move(page));
  }
  return t;
}

TDesignTemplate TDesignTemplate::Load(const std::string& fileName) {
  auto text = ReadFileText(fileName);
  if (!text) throw ERefusedValue("the report template " + fileName + " cannot be read");
  // Parse gives its reason without the file name; the error is thrown again as the same type with
  // the name in front, so callers catch one kind.
  try {
    return Parse(*text);
  } catch (const ERefusedValue& e) {
    throw ERefusedValue("the report template " + fileName + " is refused: " + e.what());
  }
}

TDesignTemplate TDesignTemplate::Blank(const std::string& name, const std::string& dataSet) {
  TDesignTemplate t;
  t.Root.Element = "report";
  t.Root.Attributes = {{"version", "1"}, {"name", name}};
  TDesignPage page;
  page.Node.Element = "page";
  page.Node.Attributes = {{"name", "Page1"}, {"paperwidth", "210"}, {"paperheight", "297"},
                          {"left", "10"}, {"right", "10"}, {"top", "10"}, {"bottom", "10"}};
  auto band = [](const char* kind, const char* bandName, const char* height) {
    TDesignBand b;
    b.Node.Element = "band";
    b.Node.Attributes = {{"kind", kind}, {"name", bandName}, {"height", height}};
    return b;
  };
  page.Bands.push_back(band("PageHeader", "PageHeader1", "40"));
  if (!dataSet.empty()) {
    TDesignBand master = band("MasterData", "MasterData1", "100");
    // Places dataset after kind and name, ahead of height; the offset of 2 relies on the order in
    // which the band lambda lists its attributes.
    master.Node.Attributes.insert(master.Node.Attributes.begin() + 2, {"dataset", dataSet});
    page.Bands.push_back(std::move(master));
  }
  page.Bands.push_back(band("PageFooter", "PageFooter1", "22"));
  t.Pages.push_back(std::move(page));
  return t;
}

// Builds the tree anew in vector order. The indentation is two spaces whatever the file read had,
// since Parse does not keep white space between elements.
std::string TDesignTemplate::Write() const {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child(Root.Element.c_str());
  PutNode(root, Root);
  for (const auto& page : Pages) {
    pugi::xml_node p = root.append_child("page");
    PutNode(p, page.Node);
    for (const auto& band : page.Bands) {
      pugi::xml_node b = p.append_child("band");
      PutNode(b, band.Node);
      for (const auto& object : band.Objects) PutNode(b.append_child(object.Element.c_str()), object);
    }
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

bool TDesignTemplate::Save(const std::string& fileName, std::string* error) const {
  // The text checked is the very text written, so a template the engine refuses leaves the file on
  // disk untouched. error may be null and is set on failure only.
  const std::string text = Write();
  try {
    // What is saved must open again: the run reads it with the engine.
    (void)TReportTemplate::Parse(text);
  } catch (const ERefusedValue& e) {
    if (error) *error = e.what();
    return false;
  }
  if (WriteFileAtomic(fileName, std::string_view(text))) return true;
  if (error) *error = LastWriteError();
  return false;
}
