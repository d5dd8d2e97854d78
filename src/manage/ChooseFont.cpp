/*
 * Works out which rows of the font list an extended selection keeps, and runs the dialog that sets
 * the criteria. acSelExtendedExecute opens the dialog on the ini settings, takes its options once
 * it was accepted, gathers the host's items row by row and hands the rows found by ChooseFontRows
 * back as the selection. That result holds positions in the vector, which equal list rows because
 * null items keep their place in it. The dialog writes its settings on OK, not on Cancel.
 */
#include "manage/ChooseFont.h"

#include "manage/ManageHost.h"
#include "settings/PBPathList.h"
#include "settings/ZvIni.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

const QString kSection = QStringLiteral("ChooseFont");

// Makes "/a/fonts" and "/a/fonts/" compare equal. An empty folder turns into "/", so
// ChooseFontRows looks at the result only when a folder was chosen.
QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Folds A to Z byte by byte, independent of the locale. Bytes outside ASCII have to match exactly,
// so "Ä" and "ä" count as different.
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::vector<int> ChooseFontRows(const std::vector<const TFontFileItem*>& rows,
                                const TChooseFontOptions& options) {
    // One mark per row instead of a growing list of indexes, because checkFamily may take back a
    // row marked earlier. Reading the marks from front to back at the end also gives the list
    // order.
    std::vector<char> selected(rows.size(), 0);
    std::unordered_set<QString> namesSeen;
    std::unordered_map<QString, int> families; // case-folded family -> row chosen for it
    const bool oneFolder = !options.FontDir.isEmpty();
    const QString chosen = withSlash(options.FontDir);

    // CheckFamiliy: one row per family, the family's base face preferred.
    auto checkFamily = [&](const TFontFileItem& item, int i) {
        // The first row of a family holds its place until a face comes whose font name equals the
        // family name. With "Foo Bold" in row 0 and "Foo" in row 3, row 0 is marked first, then
        // cleared, and row 3 stays. A further such face moves the choice again.
        const QString family = item.family().toCaseFolded();
        const auto it = families.find(family);
        if (it == families.end()) {
            families.emplace(family, i);
            return true;
        }
        if (!equalsIgnoringAsciiCase(item.FFontName, item.FFamily))
            return false;
        // The old row is cleared before the map entry moves on, as the entry is the only record of
        // which row it was.
        selected[std::size_t(it->second)] = 0;
        it->second = i;
        return true;
    };

    for (int i = 0; i < int(rows.size()); ++i) {
        const TFontFileItem* item = rows[std::size_t(i)];
        if (!item)
            continue;
        // With a folder chosen, an item without a folder entry fails the test.
        if (oneFolder && (!item->Folder() || withSlash(item->Folder()->Directory()) != chosen))
            continue; // not found through the chosen folder entry
        // The name test comes before the family test: a repeated name must not reach checkFamily,
        // where it could push out the row already chosen for the family.
        const QString name = item->fontName().toCaseFolded();
        bool select;
        if (options.FontNameOnce && namesSeen.count(name))
            select = false;
        else if (options.SelType == 1)
            select = checkFamily(*item, i);
        else
            select = true;
        selected[std::size_t(i)] = select ? 1 : 0;
        // The name is noted even when the family test turned the row down, so a later row of that
        // name is skipped as well.
        if (options.FontNameOnce)
            namesSeen.insert(name);
    }
    std::vector<int> result;
    for (int i = 0; i < int(selected.size()); ++i)
        if (selected[std::size_t(i)])
            result.push_back(i);
    return result;
}

QStringList ChooseFontFolders(const TFontDirList& dirs) {
    QStringList folders;
    std::unordered_set<QString> seen;
    for (const auto& dir : dirs) {
        if (!dir || dir->Directory().isEmpty())
            continue;
        // The set compares exact spelling, so "/Fonts" and "/fonts" both stay. The sort below
        // ignores case and, being stable, leaves such a pair in configured order.
        if (seen.insert(dir->Directory()).second)
            folders << dir->Directory();
    }
    std::stable_sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return folders;
}

TChooseFontDlg::TChooseFontDlg(const TFontDirList& dirs, TCustomIniFile* ini, QWidget* parent)
    : QDialog(parent), FIni(ini) {
    setObjectName(QStringLiteral("ChooseFontDlg"));
    setWindowTitle(QStringLiteral("Schriften auswählen"));

    rgSelType = new QGroupBox(QStringLiteral("Auswahl"), this);
    rgSelType->setObjectName(QStringLiteral("rgSelType"));
    rbAll = new QRadioButton(QStringLiteral("Alle"), rgSelType);
    rbFamilies = new QRadioButton(QStringLiteral("Nur unterschiedliche Familien"), rgSelType);
    FSelTypeGroup = new QButtonGroup(this);
    // The ids equal the SelType values, but Options() asks the buttons themselves.
    FSelTypeGroup->addButton(rbAll, 0);
    FSelTypeGroup->addButton(rbFamilies, 1);
    auto* groupLayout = new QVBoxLayout(rgSelType);
    groupLayout->addWidget(rbAll);
    groupLayout->addWidget(rbFamilies);

    cbFontNameOnce = new QCheckBox(QStringLiteral("Jede Schrift nur einmal"), this);
    cbFontNameOnce->setObjectName(QStringLiteral("cbFontNameOnce"));
    cbFontDir = new QComboBox(this);
    cbFontDir->setObjectName(QStringLiteral("cbFontDir"));
    cbFontDir->setEditable(false);
    cbFontDir->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TChooseFontDlg::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* dirRow = new QFormLayout;
    dirRow->addRow(new QLabel(QStringLiteral("Verzeichnis"), this), cbFontDir);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rgSelType);
    layout->addWidget(cbFontNameOnce);
    layout->addLayout(dirRow);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // fixed border

    FormCreate(dirs);
}

void TChooseFontDlg::FormCreate(const TFontDirList& dirs) {
    // "Alle" has to stay in row 0: FormCreate and Options() both take an index above 0 as a real
    // folder.
    cbFontDir->addItem(QStringLiteral("Alle"));
    cbFontDir->addItems(ChooseFontFolders(dirs));
    int selType = 1;
    bool once = true;
    QString dir;
    if (FIni) {
        // Any stored value other than 0 checks rbFamilies, so a stored 5 comes back from Options()
        // as 1.
        selType = FIni->ReadInteger(kSection, QStringLiteral("SelType"), 1);
        dir = FIni->ReadString(kSection, QStringLiteral("FontDir"), QString());
        once = FIni->ReadBool(kSection, QStringLiteral("FontNameOnce"), true);
    }
    (selType == 0 ? rbAll : rbFamilies)->setChecked(true);
    cbFontNameOnce->setChecked(once);
    // An entry no longer in the list (or none) selects "Alle"; folders compare case-sensitively.
    const int at =
        dir.isEmpty() ? -1 : cbFontDir->findText(dir, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Not found (-1) and a stored "Alle" (0) both end in row 0.
    cbFontDir->setCurrentIndex(at > 0 ? at : 0);
}

TChooseFontOptions TChooseFontDlg::Options() const {
    TChooseFontOptions o;
    o.SelType = rbAll->isChecked() ? 0 : 1;
    o.FontNameOnce = cbFontNameOnce->isChecked();
    // Row 0 becomes an empty FontDir, which turns the folder test in ChooseFontRows off instead of
    // looking for a folder named "Alle".
    o.FontDir = cbFontDir->currentIndex() > 0 ? cbFontDir->currentText() : QString();
    return o;
}

void TChooseFontDlg::btnOKClick() {
    if (FIni) {
        const TChooseFontOptions o = Options();
        FIni->WriteInteger(kSection, QStringLiteral("SelType"), o.SelType);
        // Stores the text shown, thus "Alle" when no folder is chosen; FormCreate finds that in
        // row 0 again.
        FIni->WriteString(kSection, QStringLiteral("FontDir"), cbFontDir->currentText());
        FIni->WriteBool(kSection, QStringLiteral("FontNameOnce"), o.FontNameOnce);
    }
    accept();
}

bool acSelExtendedExecute(TManageHost& host) {
    TChooseFontOptions options;
    {
        // Declared before the dialog, so both ini objects outlive it and its FIni stays valid.
        TZvIni file(host.paths().IniName()), none{QString()};
        TChooseFontDlg dlg(host.fontDirs(), &OpenedOr(file, none), host.window());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        options = dlg.Options();
    }
    // Null items are pushed too: leaving one out would shift the later positions against the
    // list's rows.
    std::vector<const TFontFileItem*> rows;
    const int count = host.rowCount();
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(host.itemAt(i));
    host.selectRows(ChooseFontRows(rows, options));
    return true;
}
