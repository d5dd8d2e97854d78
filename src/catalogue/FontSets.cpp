/*
 * Keeps the user's named font sets in memory, reads and writes them as JSON, and works out which
 * of their files no other font source covers. load fills the list and also decides whether save
 * may write later: when a file could neither be taken nor moved aside, m_file is emptied and save
 * refuses. find hands out pointers into m_sets, so none may be held across load, create or remove.
 * Each set pairs its entries with a lookup index, and the two have to stay in step for add,
 * contains and indexOf to be right.
 */
#include "catalogue/FontSets.h"

#include "platform/Locations.h"
#include "platform/OwnFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Wider than the ASCII controls: line and paragraph separators and the bidirectional marks count
// too, since they could break a name over lines or reorder the text around it. CleanSetName
// replaces these characters, checkName rejects them.
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// "<file>.defekt", or with a number when that is taken, so no older copy is lost.
QString backupName(const QString& file) {
    QString name = file + QStringLiteral(".defekt");
    // exists() follows links and reports false for a dangling one, so isSymLink() is asked as
    // well. With "x.defekt" and "x.defekt-2" taken, the result is "x.defekt-3".
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = file + QStringLiteral(".defekt-%1").arg(n);
    return name;
}

} // namespace

QString CleanSetName(const QString& name) {
    QString out;
    // Goes by code point, not by QChar, so a character stored as a surrogate pair is tested and
    // copied whole.
    for (const char32_t c : name.toUcs4()) {
        if (isControl(c))
            out += QLatin1Char(' ');
        else
            out += QString::fromUcs4(&c, 1);
    }
    // Also folds runs of spaces inside the name, so "A\n\nB" becomes "A B". Done before the cut,
    // so that dropped spaces don't use up the length limit.
    out = out.simplified();
    if (out.size() > TFontSetList::kMaxNameLength)
        out.truncate(TFontSetList::kMaxNameLength);
    return out;
}

// The separator keeps path and number apart: without it, face 12 of "/f/a" and face 2 of "/f/a1"
// would both give "/f/a12".
QString TFontSetList::key(const QString& file, int face) {
    return file + QChar(0x1f) + QString::number(face);
}

bool TFontSet::contains(const QString& file, int face) const {
    return m_index.contains(TFontSetList::key(file, face));
}

// Position in entries, or -1 when the face is not in the set. Answers from the index alone, so it
// is only right after reindex() if entries was changed directly.
int TFontSet::indexOf(const QString& file, int face) const {
    return m_index.value(TFontSetList::key(file, face), -1);
}

// Rebuilds the index from nothing, as removing an entry shifts every later position. For a
// repeated face the last position wins, which leaves the index smaller than entries;
// dropDuplicates() relies on that.
void TFontSet::reindex() {
    m_index.clear();
    m_index.reserve(qsizetype(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        m_index.insert(TFontSetList::key(entries[i].file, entries[i].face), int(i));
}

QString TFontSetList::defaultFile() {
    return Locations::configHome() + QStringLiteral("/Tavelin/Glyphmoor/Sammlungen.json");
}

bool TFontSetList::load(const QString& file, QString* problem) {
    m_file = file;
    // Cleared before anything can fail, so a failed load never leaves sets of an earlier file
    // behind.
    m_sets.clear();
    QByteArray bytes;
    QString why;
    const QString shown = QDir::toNativeSeparators(file);
    // Moves the file out of the way and words the report. After a successful move m_file still
    // names the old path, so save() can start a new file there; after a failed one it is emptied,
    // so save() refuses. Run at most once per load, because a second rename would find no file and
    // block saving.
    auto keepAside = [&](const QString& reason) {
        const QString backup = backupName(file);
        const bool moved = QFile::rename(file, backup);
        if (problem)
            *problem = moved ? QStringLiteral("Die Sammlungsdatei \"%1\" %2 Sie wurde als "
                                              "\"%3\" aufbewahrt.")
                                   .arg(shown, reason, QDir::toNativeSeparators(backup))
                             : QStringLiteral("Die Sammlungsdatei \"%1\" %2 Sie konnte nicht "
                                              "beiseitegelegt werden und wird nicht "
                                              "überschrieben.")
                                   .arg(shown, reason);
        if (!moved)
            m_file.clear(); // never written over
        return false;
    };
    switch (OwnFiles::readRegular(file, kMaxFileBytes, &bytes, &why)) {
    // No file yet is the normal first start: m_file stays set, and the first save creates it.
    case OwnFiles::ReadStatus::Missing:
        return true;
    case OwnFiles::ReadStatus::Read:
        break;
    case OwnFiles::ReadStatus::TooLarge:
        return keepAside(QStringLiteral("ist zu groß (mehr als %1 MB) und wurde nicht gelesen.")
                             .arg(kMaxFileBytes >> 20));
    case OwnFiles::ReadStatus::NotRegular:
    case OwnFiles::ReadStatus::Failed:
        if (problem)
            *problem = QStringLiteral("Die Sammlungsdatei \"%1\" kann nicht gelesen werden: %2")
                           .arg(shown, why);
        m_file.clear(); // a device, FIFO or folder there is neither read nor replaced
        return false;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // Frees the raw text, which may be up to 64 MB, before the sets are built.
    bytes = {};
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return keepAside(QStringLiteral("ist beschädigt und wurde nicht gelesen."));
    const QJsonArray sets = doc.object().value(QStringLiteral("Sammlungen")).toArray();
    int total = 0;
    bool overfull = false, skipped = false;
    for (const QJsonValue& v : sets) {
        const QJsonObject o = v.toObject();
        TFontSet set;
        set.name = CleanSetName(o.value(QStringLiteral("Name")).toString());
        // Names are compared after cleaning and without regard to case, so "A\tB" and "a b" clash.
        // The first set keeps the name; the later one is left out and the file is kept aside.
        if (set.name.isEmpty() || find(set.name)) {
            skipped = true;
            continue;
        }
        set.query = o.value(QStringLiteral("Suche")).toString();
        const QJsonArray faces = o.value(QStringLiteral("Schriften")).toArray();
        // Reserves no more than the limit still allows: with 249990 entries read and 50 faces
        // listed, room for 10.
        set.entries.reserve(size_t(std::min<qsizetype>(faces.size(), kMaxEntries - total)));
        for (const QJsonValue& f : faces) {
            // The limit runs over all sets together, and repeated faces count until they are
            // dropped. The faces read so far stay in the set, which is still stored below before
            // the outer loop ends.
            if (total >= kMaxEntries) {
                overfull = true;
                break;
            }
            const QJsonObject fo = f.toObject();
            TFontSetEntry e{fo.value(QStringLiteral("Datei")).toString(),
                            fo.value(QStringLiteral("Index")).toInt(0)};
            if (e.file.isEmpty() || e.face < 0 || !QDir::isAbsolutePath(e.file)) {
                skipped = true;
                continue;
            }
            set.entries.push_back(std::move(e));
            ++total;
        }
        const size_t before = set.entries.size();
        // dropDuplicates() compares the sizes of index and entries, so the index has to be built
        // first.
        set.reindex();
        if (set.dropDuplicates() != before)
            skipped = true;
        m_sets.push_back(std::move(set));
        if (overfull)
            break;
    }
    // Tested before skipped, so a file with both troubles is moved and reported once. The sets
    // read so far stay in the list in either case.
    if (overfull)
        return keepAside(QStringLiteral("enthält mehr als %L1 Einträge; nur die ersten wurden "
                                        "gelesen.")
                             .arg(kMaxEntries));
    if (skipped)
        return keepAside(QStringLiteral("enthält unbrauchbare Einträge; sie wurden übergangen."));
    return true;
}

bool TFontSet::add(const TFontSetEntry& entry) {
    const QString k = TFontSetList::key(entry.file, entry.face);
    if (m_index.contains(k))
        return false;
    // The size before the append is the position the new entry gets, so no full reindex() is
    // needed.
    m_index.insert(k, int(entries.size()));
    entries.push_back(entry);
    return true;
}

size_t TFontSet::dropDuplicates() {
    // Needs an up-to-date index. Three entries with one face repeated give an index of two; equal
    // sizes mean nothing is repeated, and the copying below is spared.
    if (size_t(m_index.size()) == entries.size())
        return entries.size();
    std::vector<TFontSetEntry> kept;
    kept.reserve(size_t(m_index.size()));
    QSet<QString> seen;
    for (TFontSetEntry& e : entries) {
        // The key is taken before the entry is moved from.
        const QString k = TFontSetList::key(e.file, e.face);
        if (seen.contains(k))
            continue;
        seen.insert(k);
        kept.push_back(std::move(e));
    }
    entries = std::move(kept);
    reindex();
    return entries.size();
}

bool TFontSetList::save(QString* error) const {
    if (m_file.isEmpty()) {
        if (error)
            *error = QStringLiteral("Die Sammlungen können nicht gespeichert werden: Ihre Datei "
                                    "wurde nicht gelesen und wird nicht überschrieben.");
        return false;
    }
    const QString shown = QDir::toNativeSeparators(m_file);
    QString why;
    // Asked before save creates the folder or opens a file, so a refused place gets neither.
    if (!OwnFiles::checkPlace(m_file, &why)) {
        if (error)
            *error = QStringLiteral("Die Sammlungsdatei \"%1\" wird nicht geschrieben: %2")
                         .arg(shown, why);
        return false;
    }
    QJsonArray sets;
    for (const TFontSet& set : m_sets) {
        QJsonObject o;
        o.insert(QStringLiteral("Name"), set.name);
        // Writes either the query or the faces. On load, a non-empty "Suche" is what makes it a
        // search set again.
        if (set.isSearch()) {
            o.insert(QStringLiteral("Suche"), set.query);
        } else {
            QJsonArray faces;
            for (const TFontSetEntry& e : set.entries) {
                QJsonObject fo;
                fo.insert(QStringLiteral("Datei"), e.file);
                fo.insert(QStringLiteral("Index"), e.face);
                faces.append(fo);
            }
            o.insert(QStringLiteral("Schriften"), faces);
        }
        sets.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("Version"), 1);
    root.insert(QStringLiteral("Sammlungen"), sets);
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSaveFile out(m_file);
    // The data goes to a temporary file that replaces the old one only in commit(). If opening or
    // writing fails, commit() is not reached and the old file stays as it was.
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !out.commit()) {
        if (error)
            *error = QStringLiteral("Die Sammlungsdatei \"%1\" kann nicht geschrieben werden: %2")
                         .arg(shown, out.errorString());
        return false;
    }
    return true;
}

const TFontSet* TFontSetList::find(const QString& name) const {
    for (const TFontSet& s : m_sets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

TFontSet* TFontSetList::find(const QString& name) {
    // as_const selects the const overload; without it this function would call itself endlessly.
    // Casting const away is allowed because the list itself is not const here.
    return const_cast<TFontSet*>(std::as_const(*this).find(name));
}

bool TFontSetList::checkName(const QString& name, const QString& except, QString* error) const {
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (name.trimmed().isEmpty())
        return fail(QStringLiteral("Bitte geben Sie einen Namen für die Sammlung ein."));
    // Comes before the test for outer spaces, so a name starting with a tab is reported for its
    // control character.
    for (const char32_t c : name.toUcs4())
        if (isControl(c))
            return fail(QStringLiteral("Der Name einer Sammlung darf keine Steuerzeichen "
                                       "enthalten."));
    if (name.size() > kMaxNameLength)
        return fail(QStringLiteral("Der Name einer Sammlung darf höchstens %1 Zeichen lang sein.")
                        .arg(kMaxNameLength));
    if (name != name.trimmed())
        return fail(QStringLiteral("Der Name einer Sammlung darf nicht mit Leerzeichen beginnen "
                                   "oder enden."));
    const TFontSet* other = find(name);
    // except is the present name of the set being renamed, so "Serif" may become "SERIF". create()
    // passes an empty one, which equals no set's name, as neither load() nor this check lets an
    // empty name in.
    if (other && other->name.compare(except, Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("Eine Sammlung \"%1\" gibt es schon.").arg(other->name));
    return true;
}

bool TFontSetList::create(const QString& name, const QString& query, QString* error) {
    if (!checkName(name, QString(), error))
        return false;
    TFontSet set;
    set.name = name;
    // A query of nothing but spaces becomes empty and so makes an ordinary set, not a search set.
    set.query = query.trimmed();
    m_sets.push_back(std::move(set));
    return true;
}

bool TFontSetList::rename(const QString& oldName, const QString& newName, QString* error) {
    TFontSet* set = find(oldName);
    if (!set) {
        if (error)
            *error = QStringLiteral("Eine Sammlung \"%1\" gibt es nicht.").arg(oldName);
        return false;
    }
    if (!checkName(newName, set->name, error))
        return false;
    set->name = newName;
    return true;
}

bool TFontSetList::remove(const QString& name) {
    for (auto it = m_sets.begin(); it != m_sets.end(); ++it)
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            // Erasing invalidates the iterator, so the loop has to be left at once.
            m_sets.erase(it);
            return true;
        }
    return false;
}

int TFontSetList::addFaces(const QString& name, const std::vector<TFontSetEntry>& faces,
                           QString* error) {
    TFontSet* set = find(name);
    if (!set || set->isSearch()) {
        if (error)
            *error = set ? QStringLiteral("\"%1\" ist eine Suchsammlung: Sie enthält, was ihre "
                                          "Suche findet.")
                               .arg(set->name)
                         : QStringLiteral("Eine Sammlung \"%1\" gibt es nicht.").arg(name);
        return -1;
    }
    // Counts the entries of all sets, since kMaxEntries is a limit on the whole list.
    int total = 0;
    for (const TFontSet& s : m_sets)
        total += int(s.entries.size());
    int added = 0;
    for (const TFontSetEntry& e : faces) {
        if (set->contains(e.file, e.face))
            continue;
        // Faces already present are passed over first, so they raise no error at the limit. With
        // 249998 entries and five new faces, two are added and 2 is returned with *error set; -1
        // comes back only if none fitted.
        if (total >= kMaxEntries) {
            if (error)
                *error = QStringLiteral("Die Sammlungen können höchstens %L1 Schriften "
                                        "enthalten.")
                             .arg(kMaxEntries);
            return added > 0 ? added : -1;
        }
        set->add(e);
        ++added;
        ++total;
    }
    return added;
}

int TFontSetList::removeFaces(const QString& name, const std::vector<TFontSetEntry>& faces) {
    TFontSet* set = find(name);
    if (!set)
        return 0;
    QSet<QString> drop;
    for (const TFontSetEntry& e : faces)
        drop.insert(key(e.file, e.face));
    const size_t before = set->entries.size();
    std::erase_if(set->entries,
                  [&drop](const TFontSetEntry& e) { return drop.contains(key(e.file, e.face)); });
    // The erasure moved later entries forward, so their stored positions must be rebuilt.
    set->reindex();
    return int(before - set->entries.size());
}

// In order of first appearance; a collection file with several faces in the sets is listed once.
QStringList TFontSetList::allFiles() const {
    QStringList files;
    QSet<QString> seen;
    for (const TFontSet& s : m_sets)
        for (const TFontSetEntry& e : s.entries)
            if (!seen.contains(e.file)) {
                seen.insert(e.file);
                files << e.file;
            }
    return files;
}

QStringList SetFilesOutside(const TFontSetList& sets, const std::vector<TFontSource*>& sources) {
    struct TWalked {
        QString folder; // with "/"
        bool sub;
    };
    std::vector<TWalked> walked;
    QSet<QString> named;
    for (const TFontSource* s : sources) {
        const TFontSource::TScanPlan plan = s->scanPlan();
        // The closing "/" keeps "/fonts" from matching "/fonts2/" as a prefix.
        if (!plan.folder.isEmpty())
            walked.push_back({QDir::cleanPath(plan.folder) + QLatin1Char('/'), plan.subFolders});
        for (const QString& f : plan.files)
            named.insert(f);
    }
    QStringList out;
    for (const QString& file : sets.allFiles()) {
        if (named.contains(file))
            continue;
        const QString dir = QFileInfo(file).absolutePath() + QLatin1Char('/');
        bool inside = false;
        // A source that walks subfolders covers everything below its folder, another one only
        // files directly in it.
        for (const TWalked& w : walked)
            if (w.sub ? dir.startsWith(w.folder) : dir == w.folder) {
                inside = true;
                break;
            }
        // The disk is asked last, and only for files no source covers.
        if (!inside && QFileInfo(file).isFile())
            out << file;
    }
    return out;
}
