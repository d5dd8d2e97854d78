/*
 * Stores settings as named text values in sections, in one of three back ends: ini text, an XML
 * tree or the registry. init() creates the back end for the chosen format on first use; from then
 * on exactly one of Ini, XML and Reg is set, and the access methods pass each call to it.
 * Modifying calls set FChanged, and writeNow() saves the back end and clears the flag. A load that
 * fails throws EZvIniError from the access that caused it, while Open() turns it into a false
 * result.
 */
#include "settings/ZvIni.h"

#include "platform/OwnFiles.h"
#include "platform/Registry.h"
#include "settings/ZvMemIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>

#include <memory>
#include <vector>

namespace {

// Section and value names of the XML form are compared in this folded form, so "Fonts" and "FONTS"
// are the same name.
QString fold(const QString& s) {
    return s.toCaseFolded();
}

QString notAvailable() {
    return QStringLiteral("Diese Funktion steht in dieser Speicherform der Einstellungen nicht "
                          "zur Verfügung.");
}

// True for an optional sign followed by at least one ASCII digit; "" and "-" are not integers. The
// length is not limited, because the text is never converted to a number.
bool isWholeInteger(const QString& s) {
    if (s.isEmpty())
        return false;
    qsizetype i = (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9'))
            return false;
    return true;
}

bool isNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ||
           c == QLatin1Char('.');
}

} // namespace

// The XML form: root "ini", sections as elements "section" with attribute "name" (a section
// name with "\" names nested sections), values as child elements named like the value.
class TZvXmlIni {
public:
    // A node owns its children through unique_ptr, so a Node pointer stays valid while siblings
    // are added and the vector grows. Erasing a node ends it together with everything below it.
    struct Node {
        QString tag;
        QString name; // attribute "name" of a "section"
        QString text;
        std::vector<std::unique_ptr<Node>> children;
        bool isSection() const { return tag == QLatin1String("section"); }
    };

    // An empty name or a missing file leaves just the empty root, which is a valid start for new
    // settings. A file that exists but cannot be read throws instead, so that it is not mistaken
    // for an empty one.
    explicit TZvXmlIni(const QString& fileName) : FFileName(fileName) {
        root.tag = QStringLiteral("ini");
        if (fileName.isEmpty())
            return;
        QByteArray bytes;
        QString why;
        switch (OwnFiles::readRegular(fileName, TZvMemIniFile::MaxLoadBytes, &bytes, &why)) {
        case OwnFiles::ReadStatus::Missing:
            return;
        case OwnFiles::ReadStatus::Read:
            load(bytes);
            return;
        case OwnFiles::ReadStatus::TooLarge:
            // Not read, so never written back.
            FLoadProblem = TZvMemIniFile::TooLargeText(fileName);
            return;
        case OwnFiles::ReadStatus::NotRegular:
        case OwnFiles::ReadStatus::Failed:
            throw EZvIniError(TZvMemIniFile::UnreadableText(fileName, why));
        }
    }
    const QString& loadProblem() const { return FLoadProblem; }

    // A value name as element name: a whole integer gets "N" in front; characters that XML
    // names cannot hold are written as "_xHHHH_".
    static QString encodeName(const QString& name) {
        // XML names cannot start with a digit, so "12" becomes "N12". A signed number takes the
        // loop below: "-5" becomes "_x002d_5".
        if (isWholeInteger(name) && name[0] != QLatin1Char('-') && name[0] != QLatin1Char('+'))
            return QLatin1Char('N') + name;
        QString out;
        for (qsizetype i = 0; i < name.size(); ++i) {
            const QChar c = name[i];
            // A value called "section" must not look like a section element.
            if (i == 0 && name.compare(QLatin1String("section"), Qt::CaseInsensitive) == 0) {
                // Escaping the first letter is enough: "section" becomes "_x0073_ection", which
                // isSection() does not match and decodeName() turns back.
                out += QStringLiteral("_x%1_").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                continue;
            }
            // An underscore before "x" is escaped too, or decodeName() would take the name's own
            // text for an escape. "a_x0041_" is written as "a_x005f_x0041_" and so comes back
            // unchanged, not as "aA".
            const bool literalUnderscoreX =
                c == QLatin1Char('_') && i + 1 < name.size() && name[i + 1] == QLatin1Char('x');
            // The stricter start rule holds only while nothing has been put out: "1a" becomes
            // "_x0031_a", but "a1" stays as it is.
            const bool ok = (out.isEmpty() ? isNameStart(c) : isNameChar(c)) && !literalUnderscoreX;
            if (ok)
                out += c;
            else
                out += QStringLiteral("_x%1_").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
        // An element needs a name, so the empty name gets the code 0, which decodeName() drops
        // again.
        return out.isEmpty() ? QStringLiteral("_x0000_") : out;
    }
    static QString decodeName(const QString& tag) {
        // "N12" gives "12", while "Name" is left alone because "ame" is no integer.
        if (tag.size() > 1 && tag[0] == QLatin1Char('N') && isWholeInteger(tag.mid(1)))
            return tag.mid(1);
        QString out;
        for (qsizetype i = 0; i < tag.size(); ++i) {
            // An escape is seven characters long, from "_" at i to "_" at i + 6; the size test
            // keeps both index accesses inside the tag.
            if (tag[i] == QLatin1Char('_') && i + 6 < tag.size() &&
                tag[i + 1] == QLatin1Char('x') && tag[i + 6] == QLatin1Char('_')) {
                bool ok = false;
                const ushort code = tag.mid(i + 2, 4).toUShort(&ok, 16);
                // If the four characters are not hexadecimal, the underscore is copied as ordinary
                // text below.
                if (ok) {
                    if (code != 0)
                        out += QChar(code);
                    // Together with the loop's own step this skips all seven characters of the
                    // escape.
                    i += 6;
                    continue;
                }
            }
            out += tag[i];
        }
        return out;
    }

    // Walks down from the root one part at a time: "A\B" looks for A in the root, then for B
    // inside A. Returns null at the first part that is missing. An empty name looks for a section
    // named "", not for the root.
    const Node* findSection(const QString& section) const {
        const Node* node = &root;
        for (const QString& part : section.split(QLatin1Char('\\'))) {
            node = child(*node, part);
            if (!node)
                return nullptr;
        }
        return node;
    }
    Node* findSection(const QString& section) {
        // Casting const away is allowed here, because this overload runs on a non-const object and
        // the node belongs to its tree.
        return const_cast<Node*>(std::as_const(*this).findSection(section));
    }
    // Like findSection(), but adds each missing part on the way, so it always returns a node.
    // Reading must not use it, since it would leave empty sections behind.
    Node& obtainSection(const QString& section) {
        Node* node = &root;
        for (const QString& part : section.split(QLatin1Char('\\'))) {
            Node* next = const_cast<Node*>(child(*node, part));
            if (!next) {
                auto n = std::make_unique<Node>();
                n->tag = QStringLiteral("section");
                n->name = part;
                // The pointer is taken before the move, after which n is null.
                next = n.get();
                node->children.push_back(std::move(n));
            }
            node = next;
        }
        return *node;
    }
    // If a file holds two sections of the same name on one level, the first one is used and the
    // second stays hidden from lookups.
    static const Node* child(const Node& parent, const QString& sectionName) {
        for (const auto& c : parent.children)
            if (c->isSection() && fold(c->name) == fold(sectionName))
                return c.get();
        return nullptr;
    }
    // Compares the decoded tags, so it finds a value however its name was escaped in the file.
    // Nested sections are skipped, so a value and a sub-section may share a name. The node
    // returned can be changed even though the section is const; writeString() relies on this.
    static Node* value(const Node& section, const QString& name) {
        const QString wanted = fold(name);
        for (const auto& c : section.children)
            if (!c->isSection() && fold(decodeName(c->tag)) == wanted)
                return c.get();
        return nullptr;
    }

    QString readString(const QString& section, const QString& name, const QString& def) const {
        const Node* s = findSection(section);
        if (!s || name.isEmpty())
            return def;
        const Node* v = value(*s, name);
        // An element that exists but is empty gives "", not def.
        return v ? v->text : def;
    }
    void writeString(const QString& section, const QString& name, const QString& text) {
        Node& s = obtainSection(section);
        // An existing value keeps its element, and with it the position and spelling of its name;
        // only the text is replaced.
        if (Node* v = value(s, name)) {
            v->text = text;
            return;
        }
        auto n = std::make_unique<Node>();
        n->tag = encodeName(name);
        n->text = text;
        s.children.push_back(std::move(n));
    }
    QStringList readSection(const QString& section) const {
        QStringList names;
        if (const Node* s = findSection(section))
            for (const auto& c : s->children)
                names << (c->isSection() ? c->name : decodeName(c->tag));
        return names;
    }
    QStringList readSections() const {
        QStringList names;
        collectLeaves(root, QString(), names);
        return names;
    }
    // Collects the full paths of the sections that hold no further sections. With B inside A the
    // result has "A\B" but not "A", even if A also has values of its own.
    static void collectLeaves(const Node& node, const QString& prefix, QStringList& out) {
        for (const auto& c : node.children) {
            if (!c->isSection())
                continue;
            const QString full = prefix.isEmpty() ? c->name : prefix + QLatin1Char('\\') + c->name;
            const bool hasSections = std::any_of(c->children.begin(), c->children.end(),
                                                 [](const auto& g) { return g->isSection(); });
            if (hasSections)
                collectLeaves(*c, full, out);
            else
                out << full;
        }
    }
    QStringList readSectionValues(const QString& section) const {
        QStringList lines;
        if (const Node* s = findSection(section))
            for (const auto& c : s->children)
                if (!c->isSection())
                    lines << decodeName(c->tag) + QLatin1Char('=') + c->text;
        return lines;
    }
    void eraseSection(const QString& section) {
        // Splits off the last part: for "A\B" the parent is A and the section to remove is B.
        // Without a backslash the parent is the root.
        const int cut = int(section.lastIndexOf(QLatin1Char('\\')));
        Node* parent = cut < 0 ? &root : findSection(section.left(cut));
        if (!parent)
            return;
        const QString last = cut < 0 ? section : section.mid(cut + 1);
        auto& ch = parent->children;
        for (auto it = ch.begin(); it != ch.end(); ++it)
            if ((*it)->isSection() && fold((*it)->name) == fold(last)) {
                // Removes the nested sections as well. The loop must end here, because erase
                // invalidates the iterator.
                ch.erase(it);
                return;
            }
    }
    void deleteKey(const QString& section, const QString& name) {
        Node* s = findSection(section);
        if (!s)
            return;
        auto& ch = s->children;
        const QString wanted = fold(name);
        for (auto it = ch.begin(); it != ch.end(); ++it)
            if (!(*it)->isSection() && fold(decodeName((*it)->tag)) == wanted) {
                ch.erase(it);
                return;
            }
    }

    QByteArray toBytes() const {
        QByteArray bytes;
        QXmlStreamWriter w(&bytes);
        // The line breaks and indentation this adds do not come back as values, since load()
        // ignores text directly inside the root or a section.
        w.setAutoFormatting(true);
        w.writeStartDocument(QStringLiteral("1.0"), true);
        writeNode(w, root);
        w.writeEndDocument();
        return bytes;
    }
    bool save(QString* error) const {
        // After a refused load the tree is empty, and writing it would replace the user's file
        // with nothing.
        if (!FLoadProblem.isEmpty()) {
            if (error)
                *error = FLoadProblem;
            return false;
        }
        return Registry::writeFileAtomically(FFileName, toBytes(), error);
    }

private:
    // Characters XML 1.0 cannot hold become U+FFFD, so the file stays readable.
    static QString xmlSafe(const QString& s) {
        QString out = s;
        for (QChar& c : out) {
            const ushort u = c.unicode();
            if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF ||
                c.isSurrogate())
                c = QChar(0xFFFD);
        }
        return out;
    }
    static void writeNode(QXmlStreamWriter& w, const Node& node) {
        w.writeStartElement(node.tag);
        if (node.isSection())
            w.writeAttribute(QStringLiteral("name"), xmlSafe(node.name));
        if (node.children.empty()) {
            if (!node.text.isEmpty())
                w.writeCharacters(xmlSafe(node.text));
        } else {
            for (const auto& c : node.children)
                writeNode(w, *c);
        }
        w.writeEndElement();
    }
    // Builds the tree with a stack that holds the open elements from the root down to the current
    // one. An XML error ends the loop without an exception, and the nodes read until then stay in
    // the tree.
    void load(const QByteArray& bytes) {
        QXmlStreamReader r(bytes);
        std::vector<Node*> stack;
        bool inRoot = false;
        while (!r.atEnd() && !r.hasError()) {
            const auto token = r.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (!inRoot) {
                    if (r.name() != QLatin1String("ini"))
                        return; // not our document
                    inRoot = true;
                    stack.push_back(&root);
                    continue;
                }
                // The root and 256 levels below it are accepted. The limit also bounds the
                // recursion of collectLeaves() and writeNode() for a loaded file.
                if (stack.size() > 256)
                    return; // nested beyond reason
                auto n = std::make_unique<Node>();
                n->tag = r.name().toString();
                if (n->isSection())
                    n->name = r.attributes().value(QLatin1String("name")).toString();
                // Taken before the move; the stack only borrows the node, which its parent now
                // owns.
                Node* raw = n.get();
                stack.back()->children.push_back(std::move(n));
                stack.push_back(raw);
            } else if (token == QXmlStreamReader::EndElement) {
                if (!stack.empty())
                    stack.pop_back();
            } else if (token == QXmlStreamReader::Characters && stack.size() > 1 &&
                       !stack.back()->isSection()) {
                // The reader may deliver one text in several pieces, for instance around CDATA, so
                // the pieces are appended. The size test keeps out text in the root, which
                // isSection() does not cover.
                stack.back()->text += r.text();
            }
        }
    }

public:
    Node root;

private:
    QString FFileName;
    QString FLoadProblem;
};

// The registry form: the file name is a key path below the user's root, a section is a
// sub-key and a value is a string value.
class TZvRegistryIni {
public:
    explicit TZvRegistryIni(const QString& keyPath)
        : FKey(Registry::normalizeKey(keyPath)), FFile(Registry::rootFile(Registry::Root::User)) {
        // Throwing here keeps a registry file that failed to load from being used, and later
        // saved, as if it were empty.
        if (!FFile.loadError().isEmpty())
            throw EZvIniError(FFile.loadError());
    }
    // Each section is addressed below FKey, so one settings object stays within its own branch of
    // the user's root.
    QString key(const QString& section) const {
        return Registry::normalizeKey(FKey + QLatin1Char('/') + section);
    }
    Registry::RegistryFile& file() { return FFile; }
    const Registry::RegistryFile& file() const { return FFile; }
    QString root() const { return FKey; }

private:
    QString FKey;
    Registry::RegistryFile FFile;
};

// Loads nothing yet; the first access does, and a load error is thrown there.
TZvIni::TZvIni(const QString& fileName) : TCustomIniFile(fileName) {
}

TZvIni::TZvIni(const QString& fileName, TZvIniFormat format)
    : TCustomIniFile(fileName), FIniFormat(format) {
    // The result is dropped on purpose of the design of init(): after a failure the object still
    // exists, and the next access tries again and throws.
    Open(nullptr);
}

// Lets a caller load at a chosen moment and get the error as text. Once the settings are loaded,
// further calls do nothing and return true. Exceptions other than EZvIniError pass through.
bool TZvIni::Open(QString* error) {
    try {
        init();
        return true;
    } catch (const EZvIniError& e) {
        if (error)
            *error = e.message();
        return false;
    }
}

TZvIni::~TZvIni() {
    try {
        // Unsaved changes are written only when FSaveAtFree is on. An object without changes is
        // not written, so merely reading settings leaves the file untouched.
        if (FSaveAtFree && FChanged && !FFileName.isEmpty())
            writeNow(nullptr);
    } catch (...) {
        // Release never throws; Save() reports write errors to callers that want them.
    }
}

// Const because the reading methods call it too. Every method that touches a back end has to call
// it first, or all three pointers could still be null.
void TZvIni::init() const {
    if (InitDone)
        return;
    switch (FIniFormat) {
    case sifXML:
        XML = std::make_unique<TZvXmlIni>(FFileName);
        break;
    case sifRegistry:
        Reg = std::make_unique<TZvRegistryIni>(FFileName);
        break;
    case sifANSI:
        Ini = std::make_unique<TZvMemIniFile>(FFileName, TZvTextEncoding::Ansi);
        break;
    case sifUnicode:
    // A format number outside the enumeration is treated like sifUnicode.
    default:
        Ini = std::make_unique<TZvMemIniFile>(FFileName, TZvTextEncoding::Utf16LE);
        break;
    }
    // Set last: if a constructor above throws, the flag stays false and the next call tries to
    // load again.
    InitDone = true;
}

bool TZvIni::SectionExists(const QString& section) const {
    init();
    if (Ini)
        return Ini->SectionExists(section);
    if (XML)
        return XML->findSection(section) != nullptr;
    return Reg->file().keyExists(Reg->key(section));
}

QString TZvIni::ReadString(const QString& section, const QString& name, const QString& def) const {
    init();
    if (Ini)
        return Ini->ReadString(section, name, def);
    if (XML)
        return XML->readString(section, name, def);
    // The XML form makes the same test in its own readString(), so an empty name gives def in
    // both.
    if (name.isEmpty())
        return def;
    return Reg->file().readString(Reg->key(section), name, def);
}

void TZvIni::WriteString(const QString& section, const QString& name, const QString& value) {
    init();
    // Set after init(), so a failed load does not mark the object as changed. Writing the value
    // that is already stored counts as a change as well.
    FChanged = true;
    if (Ini)
        Ini->WriteString(section, name, value);
    else if (XML)
        XML->writeString(section, name, value);
    else
        Reg->file().setValue(Reg->key(section), name, value);
}

QStringList TZvIni::ReadSection(const QString& section) const {
    init();
    if (Ini)
        return Ini->ReadSection(section);
    if (XML)
        return XML->readSection(section);
    return Reg->file().valueNames(Reg->key(section));
}

QStringList TZvIni::ReadSections() const {
    init();
    if (Ini)
        return Ini->ReadSections();
    if (XML)
        return XML->readSections();
    return Reg->file().subKeys(Reg->root());
}

QStringList TZvIni::ReadSectionValues(const QString& section) const {
    init();
    if (Ini)
        return Ini->ReadSectionValues(section);
    if (XML)
        return XML->readSectionValues(section);
    // Builds the same "name=value" lines that the XML form returns.
    QStringList lines;
    const QString key = Reg->key(section);
    for (const QString& name : Reg->file().valueNames(key))
        lines << name + QLatin1Char('=') + Reg->file().readString(key, name, QString());
    return lines;
}

void TZvIni::EraseSection(const QString& section) {
    init();
    // Set even when the section does not exist, so the next Save() writes in that case too.
    FChanged = true;
    if (Ini)
        Ini->EraseSection(section);
    else if (XML)
        XML->eraseSection(section);
    else
        Reg->file().deleteKey(Reg->key(section));
}

void TZvIni::DeleteKey(const QString& section, const QString& name) {
    init();
    FChanged = true;
    if (Ini)
        Ini->DeleteKey(section, name);
    else if (XML)
        XML->deleteKey(section, name);
    else
        Reg->file().deleteValue(Reg->key(section), name);
}

bool TZvIni::ValueExists(const QString& section, const QString& name) const {
    // Answered before init(), so an empty name neither loads the file nor throws.
    if (name.isEmpty())
        return false;
    init();
    if (Ini)
        return Ini->ValueExists(section, name);
    if (XML) {
        const auto* s = XML->findSection(section);
        return s && TZvXmlIni::value(*s, name);
    }
    return Reg->file().valueExists(Reg->key(section), name);
}

double TZvIni::ReadFloat(const QString& section, const QString& name, double def) const {
    init();
    // Numbers with a fraction are supported by the ini text forms only. XML and registry settings
    // throw, even if the value is missing and def would do.
    if (!Ini)
        throw EZvIniError(notAvailable());
    return TCustomIniFile::ReadFloat(section, name, def);
}

void TZvIni::WriteFloat(const QString& section, const QString& name, double value) {
    init();
    if (!Ini)
        throw EZvIniError(notAvailable());
    Ini->SetFloatPrecision(FFloatPrecision);
    TCustomIniFile::WriteFloat(section, name, value);
}

// Reports a file that was left unread without an exception, such as one that is too large. The
// registry form has nothing to report, because its constructor throws on a load error.
QString TZvIni::LoadProblem() const {
    init();
    if (Ini)
        return Ini->LoadProblem();
    if (XML)
        return XML->loadProblem();
    return QString();
}

bool TZvIni::writeNow(QString* error) {
    init();
    bool ok = true;
    if (Ini)
        ok = Ini->Save(error);
    else if (XML)
        ok = XML->save(error);
    else
        ok = Reg->file().save(error);
    // After a failed write the flag stays set, so a later Save() or the destructor tries again.
    if (ok)
        FChanged = false;
    return ok;
}

// Without changes or without a file name there is nothing to write, and that counts as success.
bool TZvIni::Save(QString* error) {
    if (!FChanged || FFileName.isEmpty())
        return true;
    return writeNow(error);
}

// Unlike Save(), this writes even when FChanged is false, so it can also create a file that does
// not exist yet.
bool TZvIni::UpdateFile(QString* error) {
    if (FFileName.isEmpty())
        return true;
    // The registry form is exempt because its name is a key path, not a file in a folder.
    if (FIniFormat != sifRegistry && !QFileInfo(QFileInfo(FFileName).absolutePath()).isDir()) {
        if (error)
            *error = QStringLiteral("Der Ordner der Einstellungsdatei \"%1\" existiert nicht.")
                         .arg(QDir::toNativeSeparators(FFileName));
        return false;
    }
    QString why;
    bool written = false;
    try {
        written = writeNow(&why);
    } catch (const EZvIniError& e) {
        // writeNow() may be the first access and load the file, so a load error can arrive here
        // and is treated like a write error.
        why = e.message();
    }
    if (written)
        return true;
    // A caller that passes error handles the message itself; otherwise the failure goes to
    // ReportWriteError() so that it is not lost.
    if (error)
        *error = why;
    else
        ReportWriteError(why);
    return false;
}

// Works on the ini text as a whole, which the XML and registry forms do not have; they throw, as
// do GetStrings() and both SetStrings().
void TZvIni::SaveToStream(QIODevice& stream) const {
    init();
    if (!Ini)
        throw EZvIniError(notAvailable());
    Ini->SaveToStream(stream);
}

QStringList TZvIni::GetStrings() const {
    init();
    if (!Ini)
        throw EZvIniError(notAvailable());
    return Ini->GetStrings();
}

void TZvIni::SetStrings(const QStringList& lines) {
    init();
    if (!Ini)
        throw EZvIniError(notAvailable());
    // Set after the format test, so a refused call leaves the object unchanged.
    FChanged = true;
    Ini->SetStrings(lines);
}

void TZvIni::SetStrings(const QString& text) {
    init();
    if (!Ini)
        throw EZvIniError(notAvailable());
    FChanged = true;
    Ini->SetStrings(text);
}

// Returns ini if it can be loaded, else fallback, with the reason in error. The result refers to
// one of the two arguments, so both must outlive its use. The fallback is not opened here and may
// still throw on its first access.
TCustomIniFile& OpenedOr(TZvIni& ini, TZvIni& fallback, QString* error) {
    if (ini.Open(error))
        return ini;
    return fallback;
}
