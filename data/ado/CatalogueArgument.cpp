#include "data/ado/CatalogueArgument.h"

#include "data/ado/ValueText.h"
#include "data/odbc/Connection.h"

#include <exception>

namespace ado::detail {

platform::WideString CatalogueArgument(odbc::Connection& connection,
                                       const platform::WideString& catalog) {
    if (catalog.empty())
        return catalog;
    try {
        if (compareTextNoCase(catalog, connection.currentCatalog()) == 0)
            return {};
    } catch (const std::exception&) {
        // Not known here: the call names the database, as it was asked to.
    }
    return catalog;
}

} // namespace ado::detail
