#pragma once
// INI files as the programs keep them: section and key names ignore case, a read value is cut at
// 2047 characters, other sections and the order of keys are kept, CR LF line ends. Every write
// rewrites the whole file through a temp file and a rename (text::writeFileAtomically); a Batch
// gathers many writes into one such rewrite.
//
// Encoding: Windows-1252, as the programs have always written it; a file read as UTF-8 (it holds
// letters beyond ASCII and is valid UTF-8, as an editor may save it) is written back as UTF-8, with
// its BOM when it had one, so that no value of it changes by a byte. A value that Windows-1252
// cannot hold turns a file of plain ASCII into UTF-8; in a Windows-1252 file with other letters
// beyond ASCII it is refused (IniWriteError), since either way something would change unasked.
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/text/fehler.h"

namespace ini {

// "In %s kann nicht geschrieben werden", with the file's path.
class IniWriteError : public plat::Fehler {
public:
    explicit IniWriteError(const QString& path);
    IniWriteError(const QString& path, const QString& reason); // "...: reason"
};

class IniFile {
public:
    explicit IniFile(QString path); // reads the file now; a missing file is empty
    QString fileName() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const; // def when not a number
    bool readBool(const QString& section, const QString& key,
                  bool def) const; // "0" false, other numbers true
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList readSection(const QString& section) const; // key names in file order

    // Each write updates the file at once; IniWriteError when it cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value); // "1" / "0"
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    // Many writes as one rewrite of the file. While a Batch lives, the writes of its IniFile change
    // what the object reads but not the file; commit() writes the file once, so that it holds all
    // of the batch's changes or none of them. A Batch left without commit() (an error on the way)
    // drops its changes, and so does a commit that fails (IniWriteError): the object then reads
    // what the file holds. One Batch at a time per IniFile.
    class Batch {
    public:
        explicit Batch(IniFile& file);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void commit();

    private:
        IniFile& m_file;
        bool m_open = true;
    };

private:
    struct Entry {
        QString key; // empty: a comment or other line without "=", kept in place as value
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    void save();
    // Runs a change of the sections and saves it; a failed save leaves the sections as they were.
    template <typename Change> void change(Change c);
    Section* findSection(const QString& section);
    const Section* findSection(const QString& section) const;
    QString m_path;
    QString m_filePath;        // m_path, or the existing file whose name differs from it only in case
    bool m_unreadable = false; // the file exists but could not be read: never overwrite it
    bool m_utf8 = false;       // read (or last written) as UTF-8: written as UTF-8
    bool m_bom = false;        // with a UTF-8 BOM in front
    bool m_ascii = true;       // the file holds no byte beyond ASCII (or does not exist)
    QList<Section> m_sections;
    QStringList m_preamble;
    // While a Batch is open: the sections as the file holds them, to go back to.
    std::optional<QList<Section>> m_batchBefore;
};

} // namespace ini
