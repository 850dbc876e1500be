/*
 * Reads an INI file into memory when the object is built, answers lookups from there and writes
 * the whole file anew after a change. Comments and blank lines are kept as entries with an empty
 * key, so they survive a rewrite in their place. Writes run through change(), which saves at once
 * or, while a Batch is open, leaves saving to its commit. If saving fails, the sections return to
 * their state before the change. The encoding found on loading decides how new characters can be
 * stored.
 */
#include "platform/ini/inifile.h"

#include "platform/text/cp1252.h"
#include "platform/text/datei.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace ini {

namespace {

// A value read back is cut here, as the buffer the programs have always read into allowed.
constexpr qsizetype kMaxValue = 2047;

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file of path, or an existing file in the same directory whose name differs only in case
// (file names in the data directory ignore case), so that a write replaces that file.
QString resolveCase(const QString& path) {
    // An exact match wins over one that differs in case. Only the file name is compared loosely,
    // not the directory; if nothing matches, a new file gets the name as given.
    const QFileInfo info(path);
    if (info.exists()) return path;
    const QDir dir = info.dir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& n : names)
        if (sameName(n, info.fileName())) return dir.filePath(n);
    return path;
}

// A line break inside a value would end it early and turn its rest into other keys or sections.
QString oneLine(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

// Reads decimal numbers and hexadecimal ones with "0x" or "$": "$1F" gives 31. The value is read
// as 64 bits first, so "4294967296" is refused instead of being cut to 0. On failure *out stays
// untouched.
bool parseInteger(const QString& s, int* out) {
    const QString t = s.trimmed();
    bool ok = false;
    long long v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    if (!ok || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

} // namespace

IniWriteError::IniWriteError(const QString& path)
    : plat::Fehler(QStringLiteral("In %1 kann nicht geschrieben werden").arg(path)) {}

IniWriteError::IniWriteError(const QString& path, const QString& reason)
    : plat::Fehler(QStringLiteral("In %1 kann nicht geschrieben werden: %2").arg(path, reason)) {}

IniFile::IniFile(QString path) : m_path(std::move(path)) {
    // m_filePath is the file really read and written; m_path keeps the caller's spelling for
    // messages.
    m_filePath = resolveCase(m_path);
    // A missing file is an empty one; a file that is there but cannot be read is never written over.
    if (!QFileInfo::exists(m_filePath)) return;
    QString grund;
    const std::optional<QByteArray> gelesen = text::dateiLesen(m_filePath, &grund);
    if (!gelesen) {
        // Lookups then find nothing and return their defaults, while save() refuses to write.
        m_unreadable = true;
        return;
    }
    const QByteArray& bytes = *gelesen;
    // Pure ASCII is noted apart from UTF-8 because save() may turn such a file into either
    // encoding. A file with a byte order mark is not ASCII, as those bytes lie above 0x7F.
    m_ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    m_utf8 = !m_ascii && text::istUtf8(bytes);
    m_bom = m_utf8 && bytes.startsWith("\xEF\xBB\xBF");
    Section* current = nullptr;
    for (const QString& line : text::splitLines(text::decode(bytes))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            // A missing "]" is tolerated: "[Netz" gives the name "Netz". Text after the bracket is
            // not kept and is gone after the next save.
            qsizetype end = t.indexOf(QLatin1Char(']'));
            if (end < 0) end = t.size();
            m_sections.append(Section{t.mid(1, end - 1).trimmed(), {}});
            // Taken anew after each append, because growing the list can move the sections and
            // leave an older pointer dangling.
            current = &m_sections.last();
            continue;
        }
        // The first "=" divides: "a = b=c" gives key "a" and value "b=c". A line that starts with
        // "=" has no key and is kept whole, like a comment.
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        Entry e;
        if (eq > 0 && !t.startsWith(QLatin1Char(';')))
            e = Entry{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
        else
            e = Entry{QString(), line};
        // Lines before the first section are kept as raw text, even "key=value" ones: they are
        // written back, but no lookup finds them.
        if (current)
            current->entries.append(e);
        else
            m_preamble.append(line);
    }
}

// When a name occurs twice, the first section wins, for reading and writing alike. The pointer
// holds only until m_sections changes.
IniFile::Section* IniFile::findSection(const QString& section) {
    for (Section& s : m_sections)
        if (sameName(s.name, section)) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& section) const {
    for (const Section& s : m_sections)
        if (sameName(s.name, section)) return &s;
    return nullptr;
}

// The limit applies to the returned text only; memory and file keep the full value. Among equal
// keys the first one counts.
QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty() && sameName(e.key, key)) return e.value.left(kMaxValue);
    return def;
}

// The empty default cannot be parsed, so a missing key, an empty value and a malformed number all
// lead to def.
int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    int v = 0;
    return parseInteger(readString(section, key, QString()), &v) ? v : def;
}

// Any number other than 0 is true. Words such as "true" are not numbers and give def.
bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(section) != nullptr;
}

// A key with an empty value counts as existing, which readString with an empty default cannot tell
// apart.
bool IniFile::valueExists(const QString& section, const QString& key) const {
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty() && sameName(e.key, key)) return true;
    return false;
}

QStringList IniFile::readSection(const QString& section) const {
    QStringList keys;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty()) keys.append(e.key);
    return keys;
}

// Applies c to the sections and saves. Copying the list beforehand is cheap, as Qt shares the data
// until c modifies it.
template <typename Change> void IniFile::change(Change c) {
    if (m_batchBefore) {
        c(); // the batch's commit writes it
        return;
    }
    const QList<Section> before = m_sections;
    c();
    try {
        save();
    } catch (...) {
        m_sections = before; // what the file holds
        throw;
    }
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString v = oneLine(value);
    change([&] {
        Section* s = findSection(section);
        if (!s) {
            m_sections.append(Section{section, {}});
            s = &m_sections.last();
        }
        // lastKey stays -1 in a section without keys, so the new entry goes to the top. With a
        // key, a comment and a blank line, lastKey is 0 and the entry goes in at 1, ahead of the
        // comment.
        qsizetype lastKey = -1;
        for (qsizetype i = 0; i < s->entries.size(); ++i) {
            Entry& e = s->entries[i];
            if (e.key.isEmpty()) continue;
            if (sameName(e.key, key)) {
                e.value = v; // the key keeps its spelling and its place
                // Leaves only the lambda; change() still saves afterwards.
                return;
            }
            lastKey = i;
        }
        // A new key goes after the section's last key, before the blank lines that separate it
        // from the next section.
        s->entries.insert(lastKey + 1, Entry{key, v});
    });
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString& section) {
    // Nothing to erase means no rewrite of the file.
    if (!sectionExists(section)) return;
    change([&] {
        // Removes every section of that name, not just the first. Going backwards keeps the
        // indexes still to be visited valid.
        for (qsizetype i = m_sections.size() - 1; i >= 0; --i)
            if (sameName(m_sections[i].name, section)) m_sections.removeAt(i);
    });
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    if (!valueExists(section, key)) return;
    change([&] {
        Section* s = findSection(section);
        for (qsizetype i = 0; i < s->entries.size(); ++i)
            if (!s->entries[i].key.isEmpty() && sameName(s->entries[i].key, key)) {
                // Removes the entry that readString would find, then stops, since the later
                // indexes have shifted.
                s->entries.removeAt(i);
                return;
            }
    });
}

// The saved copy also marks the batch as open, so a file can have only one at a time. Lookups
// during the batch already see the new values.
IniFile::Batch::Batch(IniFile& file) : m_file(file) {
    Q_ASSERT(!file.m_batchBefore);
    m_file.m_batchBefore = m_file.m_sections;
}

// Without a commit, leaving the scope drops the batch's changes; the file was not touched. The
// IniFile has to outlive its batch.
IniFile::Batch::~Batch() {
    if (!m_open) return;
    m_file.m_sections = *m_file.m_batchBefore;
    m_file.m_batchBefore.reset();
}

void IniFile::Batch::commit() {
    Q_ASSERT(m_open);
    // Cleared before saving, so that after a failed save the destructor does not reach for the
    // copy that was already released.
    m_open = false;
    const QList<Section> before = *m_file.m_batchBefore;
    m_file.m_batchBefore.reset();
    try {
        m_file.save();
    } catch (...) {
        m_file.m_sections = before;
        throw;
    }
}

void IniFile::save() {
    // A file that exists but could not be read would lose all of its content.
    if (m_unreadable) throw IniWriteError(m_path);
    QStringList lines = m_preamble;
    for (const Section& s : m_sections) {
        // Sections and keys are written in plain form: "a = 1" comes back as "a=1", while entries
        // without a key go out as they were read.
        lines.append(QLatin1Char('[') + s.name + QLatin1Char(']'));
        for (const Entry& e : s.entries)
            lines.append(e.key.isEmpty() ? e.value : e.key + QLatin1Char('=') + e.value);
    }
    bool utf8 = m_utf8;
    QByteArray bytes;
    if (!utf8) {
        bytes = text::encodeLines(lines);
        QString geschrieben;
        for (const QString& l : lines)
            geschrieben += l + QStringLiteral("\r\n");
        // Decoding the bytes again and comparing shows whether a character was lost. This relies
        // on both sides ending each line with CR LF.
        if (text::fromCp1252(bytes) != geschrieben) {
            // A character that Windows-1252 lacks would turn into "?".
            if (!m_ascii) {
                QString fehlt;
                for (const QString& l : lines)
                    for (const QChar c : l)
                        if (text::fromCp1252(text::toCp1252(QString(c))) != QString(c) && !fehlt.contains(c))
                            fehlt += c;
                throw IniWriteError(m_path,
                                    QStringLiteral("Die Zeichen \"%1\" gibt es in der Codierung dieser Datei "
                                                   "(Windows-1252) nicht.")
                                        .arg(fehlt));
            }
            utf8 = true; // plain ASCII reads the same as UTF-8: nothing else changes
        }
    }
    if (utf8) {
        bytes = m_bom ? QByteArrayLiteral("\xEF\xBB\xBF") : QByteArray();
        for (const QString& l : lines)
            bytes += l.toUtf8() + "\r\n";
    }
    if (!text::writeFileAtomically(m_filePath, bytes)) throw IniWriteError(m_path);
    // The flags change only after a successful write, so they keep describing the file on disk.
    // Once switched to UTF-8, later saves stay with it.
    m_utf8 = utf8;
    m_ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

} // namespace ini
