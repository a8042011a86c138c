// SPDX-License-Identifier: MIT
#include "QtSerialisation.h"

namespace {

using SaveItems = QJsonArray (CJsonOpt::*)(const QMap<int, QList<QPair<int, ST_NODE>>>&, int);

// getSaveItems is private; an explicit instantiation may name a private
// member, and the friend it defines hands the member out.
template<SaveItems member> struct SaveItemsAccess
{
    friend SaveItems saveItemsMember() { return member; }
};
SaveItems saveItemsMember();
template struct SaveItemsAccess<&CJsonOpt::getSaveItems>;

} // namespace

namespace qtserialisation {

QByteArray navFile(CJsonOpt& opt, const QMap<int, QList<QPair<int, ST_NODE>>>& nav,
                   const QJsonObject& configure)
{
    const QJsonArray items = (opt.*saveItemsMember())(nav, -1);
    return QJsonDocument(QJsonObject{{"configure", configure}, {"items", items}}).toJson();
}

} // namespace qtserialisation
