#pragma once
// Which file a program gets when it asks fontconfig for a family and a style: fontconfig's own
// match (FcConfigSubstitute, FcDefaultSubstitute, FcFontMatch), as fc-match does it, from a
// fresh configuration, so the answer is the desktop's and not this process's (its temporary
// fonts live in the current configuration only). FcFontMatch is called with that configuration
// given explicitly: the program's own FcFontMatch (platform/FontMatch.h) passes every such call
// on to fontconfig unchanged.
#include <QString>

#include <vector>

namespace UsedFaces {

struct TQuery {
    QString family;
    QString style; // fontconfig's style name ("Regular", "Bold Italic"); empty: any
};

struct TMatch {
    QString file;  // canonical full path; empty when fontconfig offered nothing
    int index = 0; // face of a collection
};

// One answer per query, in order. ok is false when fontconfig could not be initialised (the
// answers are then empty). Thread-safe.
std::vector<TMatch> matchFaces(const std::vector<TQuery>& queries, bool* ok = nullptr);

} // namespace UsedFaces
