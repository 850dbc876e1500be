#include "tests/common/tabellen.h"

#include "database/records.h"
#include "platform/table/table.h"

#include <QDir>
#include <QFile>

namespace testutil {

void PrintTo(const Meldung& m, std::ostream* os) {
    *os << int(m.kind) << ": " << m.text.toStdString();
}

void datensaetzeAnhaengen(const QString& dbf, const std::vector<QVariantMap>& saetze) {
    tbl::Table t;
    t.setFileName(dbf);
    t.open(tbl::OpenMode::Exclusive);
    for (const QVariantMap& s : saetze) {
        t.append();
        for (auto it = s.begin(); it != s.end(); ++it)
            t.field(it.key()).setValue(it.value());
        t.post();
    }
    t.close();
}

void DatenverzeichnisTest::SetUp() {
    ASSERT_TRUE(m_dir.isValid());
    m_altesVerzeichnis = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    ui::setInterceptor([this](ui::Kind kind, const QString& text, ui::Buttons) {
        m_meldungen.push_back({kind, text});
        return m_antwort;
    });
}

void DatenverzeichnisTest::TearDown() {
    ui::setInterceptor({});
    QDir::setCurrent(m_altesVerzeichnis);
}

QString DatenverzeichnisTest::pfad(const QString& name) const {
    return QDir(m_dir.path()).filePath(name);
}

void DatenverzeichnisTest::tabellenAnlegen() {
    records::leereTabellenAnlegen(m_dir.path());
}

} // namespace testutil
