// Raw camera files (CR2, CR3, NEF, ARW, DNG, ORF, RW2, RAF, PEF, ...): what the photo mapping,
// the photo panel, the map page and the KMZ need of them. A raw file is only ever read: its
// position goes into an XMP sidecar beside it (XmpSidecar.h). The imaging library stays behind
// PhotoExifRaw.cpp.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "photo/PhotoExif.h"

namespace geolark {

// The file name extensions of raw camera files, lower case without the dot.
const std::vector<std::string>& RawPhotoExtensions();

// Whether the name ends in one of RawPhotoExtensions(), letter case ignored.
bool IsRawPhotoName(std::string_view path);

// The EXIF parameters of a raw file, read from the file itself by the imaging library (it reads
// the parts that hold metadata, through a descriptor opened for reading only). nullopt, with the
// reason in `reason` when given, when the library does not read the file's format or the file
// is damaged. Throws GeolarkError naming the file and the cause when it cannot be opened.
std::optional<TExifParams> ReadRawExifParams(const std::string& path, UserText* reason = nullptr);

// A JPEG picture embedded in a raw file, as bytes: with `atLeast` 0 the largest one (by pixels),
// else the smallest whose longer side has at least `atLeast` pixels (the largest when none has).
// Empty when the file holds no JPEG preview or cannot be read; never throws.
std::string RawJpegPreview(const std::string& path, int atLeast = 0);

// The picture of a photo copied into the folder `folderFd` as `name` (see CopyJpegInto): a JPEG
// file as it is, a raw file's largest embedded JPEG preview; never the raw file itself. False,
// with nothing left behind, when there is no such picture or the copy fails.
bool CopyPhotoPictureInto(const std::string& photo, int folderFd, const std::string& name);

// The name under which the picture of a photo is packed or shown: a raw file's preview is a JPEG
// named after it ("IMG_1.CR2" gives "IMG_1.CR2.jpg"); any other photo keeps its name.
std::string PictureNameOf(const std::string& photoName);

// The properties of an XMP packet as the XMP toolkit reads them: key ("Xmp.exif.GPSLatitude",
// "Xmp.dc.subject[1]") to "type: value". nullopt, with the toolkit's complaint in `error` when
// given, when it cannot read the packet.
std::optional<std::map<std::string, std::string>> ReadXmpProperties(std::string_view packet,
                                                                    std::string* error = nullptr);

}  // namespace geolark
