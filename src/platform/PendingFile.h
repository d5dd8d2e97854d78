#pragma once
// An output the user names (a PDF file, an image or archive of the HTML page) is written beside
// its target under a temporary name and put in the target's place only when it is complete: a
// full disk, a killed run or any failure leaves an older file of that name as it was and no
// half-written one.
//
//   TPendingFile out(target);
//   if (!out.create(&error)) ...            // "Der Datenträger ist schreibgeschützt"
//   write out.path() ...
//   if (!out.commit(&error)) ...            // synced, then renamed over target
//   // not committed: the temporary file is removed when out goes
#include <QString>

class TPendingFile {
public:
    explicit TPendingFile(QString target);
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Creates the temporary file (".<name>.XXXXXX" in the target's folder, with the permissions
    // a new file of the user gets). False with a German reason from the system in *why.
    bool create(QString* why);
    const QString& path() const { return m_path; }
    const QString& target() const { return m_target; }
    // Syncs the temporary file to the disk (unless sync is false: a caller that syncs the whole
    // disk later) and renames it over the target. False with a German reason in *why (the
    // temporary file is then removed; the target is unchanged).
    bool commit(QString* why, bool sync = true);
    // Removes the temporary file (also done by the destructor unless committed).
    void discard();

    // Why writing into the temporary file failed when a writer (Qt's PDF engine, an image
    // encoder) could not say: tries to append a block and reports the system's answer (full
    // disk, quota, read-only, device error); empty when the disk takes it.
    QString probeWriteError() const;

private:
    QString m_target;
    QString m_path;
    bool m_committed = false;
};

// Writes all of bytes into the existing file at path (truncating it); false with a German reason
// from the system in *why (a short write on a full disk included).
bool WriteAllBytes(const QString& path, const QByteArray& bytes, QString* why);

// German text of a system error number of writing or creating a file ("Der Datenträger ist
// voll", "Der Datenträger ist schreibgeschützt", "Zugriff verweigert", ...), never empty.
QString WriteErrorText(int errnum);
