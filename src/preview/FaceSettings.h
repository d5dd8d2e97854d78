#pragma once
// The variation and feature settings of one face as the user set them in "Einzelansicht": axis
// values and OpenType features switched away from what the face does by itself. Empty settings
// mean the face's defaults, which the plain Qt drawing shows; anything else is drawn by the
// shaping renderer (preview/FaceRenderer).
#include <QString>
#include <QStringList>

#include <vector>

struct TAxisValue {
    QString tag; // four characters, e.g. "wght"
    double value = 0;
    bool operator==(const TAxisValue& o) const { return tag == o.tag && value == o.value; }
};

struct TFeatureValue {
    QString tag;
    bool on = false;
    bool operator==(const TFeatureValue& o) const { return tag == o.tag && on == o.on; }
};

struct TFaceSettings {
    std::vector<TAxisValue> variations;  // axes set away from their default
    std::vector<TFeatureValue> features; // features switched away from their default state

    bool isDefault() const { return variations.empty() && features.empty(); }
    bool operator==(const TFaceSettings& o) const {
        return variations == o.variations && features == o.features;
    }
    bool operator!=(const TFaceSettings& o) const { return !(*this == o); }

    // The value of an axis, or `fallback` when the axis keeps its default.
    double axisValue(const QString& tag, double fallback) const;
    // Sets an axis; a value equal to the default removes the entry.
    void setAxis(const QString& tag, double value, double defaultValue);
    // Whether a feature is on, given whether the shaper applies it by itself.
    bool featureOn(const QString& tag) const;
    // Switches a feature; its default state removes the entry.
    void setFeature(const QString& tag, bool on);
    // A short text for a caption: "wght 700, liga aus" (empty for the defaults).
    QString summary() const;
};

// Whether the shaper applies a feature without being asked (ligatures, kerning, contextual
// forms, the script's required forms): such a feature shows as on.
bool FeatureOnByDefault(const QString& tag);
// The German name of a feature where a well-known one exists; for stylistic sets and
// character variants `fontsName` (the font's own name of it) wins when given. Empty when the
// tag has no known name and the font gives none.
QString FeatureGermanName(const QString& tag, const QString& fontsName = QString());
