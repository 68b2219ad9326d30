/*
 * Builds a GPX 1.1 track document and adds its points either as trkpt elements in the tree or,
 * when the document streams, as text written straight into the output. The constructor makes the
 * gpx root, one trk with its name and one trkseg. AddTrackPoint then reads the six point texts set
 * before the call. In the streamed path, trkseg is opened once and each point is laid out by hand
 * the way the document's writer lays out elements, so no element is made for a point.
 */
#include "export/class_GPX.h"

namespace geolark {

TGPX::TGPX(const std::string& trackName) : TXmlDocument("gpx") {
  XmlElement& gpx = Root();
  gpx.WriteAttribute("version", "1.1");
  gpx.WriteAttribute("creator", "VIR Eduz Oruder");
  gpx.WriteAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  gpx.WriteAttribute("xmlns", "http://www.topografix.com/GPX/1/1");
  gpx.WriteAttribute("xsi:schemaLocation",
                     "http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "
                     "http://www.topografix.com/GPX/gpx_overlay/0/3 "
                     "http://www.topografix.com/GPX/gpx_overlay/0/3/gpx_overlay.xsd "
                     "http://www.topografix.com/GPX/gpx_modified/0/1 "
                     "http://www.topografix.com/GPX/gpx_modified/0/1/gpx_modified.xsd");
  trk_ = &gpx.AddChild("trk");
  trk_->WriteChildValue("name", trackName);
  trkseg_ = &trk_->AddChild("trkseg");
}

namespace {

// One child of a trkpt as the document lays it out: <name>text</name>, or <name/> when empty.
void AppendValueElement(std::string& out, std::size_t depth, std::string_view name,
                        std::string_view value, bool plain) {
  // For example, at depth 3 with name "ele", an empty value gives six spaces, "<ele/>" and CR LF,
  // while "12.5" gives "<ele>12.5</ele>".
  out.append(depth * 2, ' ');
  out.push_back('<');
  out.append(name);
  if (value.empty()) {
    out.append("/>\r\n");
    return;
  }
  out.push_back('>');
  if (plain) {
    out.append(value);
  } else {
    AppendXmlEscaped(out, value);
  }
  out.append("</");
  out.append(name);
  out.append(">\r\n");
}

}  // namespace

void TGPX::AddTrackPoint() {
  if (Streaming()) {
    // A streamed track's points go straight into the text, laid out as the element would be:
    // no element is made for a point that is finished the moment it is added.
    if (!direct_) {
      // This runs only at the first streamed point; direct_ records that trkseg is already open.
      OpenForDirectChildren(*trkseg_);
      direct_ = true;
    }
    std::string& out = DirectText();
    const std::size_t depth = DepthOf(*trkseg_) + 1;
    out.append(depth * 2, ' ');
    const auto text = [&](const std::string& value) {
      if (PlainTexts) {
        out.append(value);
      } else {
        AppendXmlEscaped(out, value);
      }
    };
    // lat is written before lon, the same attribute order as the tree path below.
    out.append("<trkpt lat=\"");
    text(trkLatitude);
    out.append("\" lon=\"");
    text(trkLongitude);
    out.append("\">\r\n");
    AppendValueElement(out, depth + 1, "ele", trkAltitude, PlainTexts);
    AppendValueElement(out, depth + 1, "time", trkTime, PlainTexts);
    AppendValueElement(out, depth + 1, "desc", trkDesc, PlainTexts);
    AppendValueElement(out, depth + 1, "speed", trkSpeed, PlainTexts);
    out.append(depth * 2, ' ');
    out.append("</trkpt>\r\n");
    DirectChildWritten(*trkseg_, "trkpt");
    return;
  }
  // In the tree path, each new point first flushes the previous one, so at most one trkpt is held
  // in the tree; the last one is not flushed here.
  if (trkpt_) Flush(*trkpt_);
  trkpt_ = &trkseg_->AddChild("trkpt");
  trkpt_->WriteAttribute("lat", trkLatitude);
  trkpt_->WriteAttribute("lon", trkLongitude);
  trkpt_->WriteChildValue("ele", trkAltitude);
  trkpt_->WriteChildValue("time", trkTime);
  trkpt_->WriteChildValue("desc", trkDesc);
  trkpt_->WriteChildValue("speed", trkSpeed);
}

}  // namespace geolark
