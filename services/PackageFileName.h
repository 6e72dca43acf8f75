#pragma once

class QString;

// The name the downloaded package is saved under in the download folder:
// "castwell_<version>_amd64.deb", where version is the offered version as
// the update service sent it, cut down to what a Debian version may hold
// ([0-9A-Za-z.+~-]), with no run of dots, no dot at either end and at most
// MaxVersionChars characters; "unknown" when nothing is left. Nothing the
// service sends can make the name a path, hide it or reach another folder.
constexpr int MaxVersionChars = 64;
QString packageFileName(const QString &offeredVersion);
