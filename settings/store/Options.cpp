/*
 * Reads one option row by a bound item name, keeping a missing row (nullopt) apart from a present
 * one.
 */
#include "store/Options.h"

#include "store/Sqlite.h"

namespace mk::opt {

std::optional<QString> value(sql::Database& db, const QString& item)
{
    sql::Statement st = db.prepare(QStringLiteral("SELECT fldOptionValue FROM tblOption WHERE fldOptionItem = ?1"));
    st.bind(1, item);
    if (!st.step())
        return std::nullopt;
    return st.columnText(0);
}

} // namespace mk::opt
