#pragma once
// INI files as the programs keep them: section and key names ignore case, a read value is cut at
// 2047 characters, other sections and the order of keys are kept, Windows-1252 with CR LF (UTF-8
// accepted when read). Every write rewrites the whole file through a temp file and a rename.
#include <QString>
#include <QStringList>

#include "platform/text/fehler.h"

namespace ini {

// "In %s kann nicht geschrieben werden", with the file's path.
class IniWriteError : public plat::Fehler {
public:
    explicit IniWriteError(const QString& path);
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
    Section* findSection(const QString& section);
    const Section* findSection(const QString& section) const;
    QString m_path;
    QString m_filePath;        // m_path, or the existing file whose name differs from it only in case
    bool m_unreadable = false; // the file exists but could not be read: never overwrite it
    QList<Section> m_sections;
    QStringList m_preamble;
};

} // namespace ini
