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

void TGPX::AddTrackPoint() {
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
