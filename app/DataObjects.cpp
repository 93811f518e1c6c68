/*
 * Sets up the window's data objects and the helpers around them: StartDataAccess creates the ODBC
 * environment, ApplyTimeout and CloseDataSetsOf walk the owner's components by their dynamic type,
 * and SQLServerConnectionString builds the login string. SetUpDataObjects names each object and
 * binds datasets to connections, sources to datasets and grids to sources; ReleaseGrids undoes the
 * grid binding first.
 */
#include "app/DataObjects.h"

#include "app/IntegerText.h"
#include "app/Unit1.h"
#include "data/ado/ConnectionString.h"
#include "data/odbc/Environment.h"
#include "platform/CodePageConv.h"

void StartDataAccess() {
    // Only the call's side effect is wanted here; its result is dropped.
    odbc::Environment::instance();
}

void ApplyTimeout(const db::TComponent& owner,
                  const std::function<platform::AnsiString()>& timeoutText) {
    for (db::TComponent* component : owner.Components()) {
        // The casts are tried in this order, so a component matching several classes takes only
        // the first branch; timeoutText() is read and converted once for each matched component.
        if (auto* connection = dynamic_cast<ado::TADOConnection*>(component))
            connection->setConnectionTimeout(StrToInt(timeoutText()));
        else if (auto* dataSet = dynamic_cast<db::TCustomADODataSet*>(component))
            dataSet->SetCommandTimeout(StrToInt(timeoutText()));
        else if (auto* command = dynamic_cast<ado::TADOCommand*>(component))
            command->CommandTimeout = StrToInt(timeoutText());
    }
}

void CloseDataSetsOf(const db::TComponent& owner, const ado::TADOConnection& connection) {
    // A dataset bound to another connection, or already closed, is left as it is.
    for (db::TComponent* component : owner.Components())
        if (auto* dataSet = dynamic_cast<db::TCustomADODataSet*>(component);
            dataSet && dataSet->Connection() == &connection && dataSet->Active())
            dataSet->Close();
}

platform::WideString SQLServerConnectionString(const platform::AnsiString& dataSource,
                                               const platform::AnsiString& database,
                                               const platform::AnsiString& login,
                                               const platform::AnsiString& password) {
    // The six keys are set in this order, each value converted from ANSI to wide text.
    ado::ConnectionString text;
    text.set(u"Provider", u"SQLOLEDB.1");
    text.set(u"Persist Security Info", u"True");
    text.set(u"Data Source", platform::AnsiToWide(dataSource));
    text.set(u"Initial Catalog", platform::AnsiToWide(database));
    text.set(u"User ID", platform::AnsiToWide(login));
    text.set(u"Password", platform::AnsiToWide(password));
    return text.toString();
}

void TVelkin::SetUpDataObjects() {
    struct Named {
        db::TComponent& component;
        const char* name;
    };
    const Named names[] = {
        {pubADOConnection, "pubADOConnection"},
        {adocntn_TTRS, "adocntn_TTRS"},
        {tmpADODataSet, "tmpADODataSet"},
        {ResultADODataSet, "ResultADODataSet"},
        {ResultDataSource, "ResultDataSource"},
        {ADOCommand1, "ADOCommand1"},
        {browTntADOTableLX, "browTntADOTableLX"},
        {browDataSource, "browDataSource"},
        {adods_TTRS, "adods_TTRS"},
        {dsrc_TTRS, "dsrc_TTRS"},
    };
    for (const Named& entry : names)
        entry.component.SetName(entry.name);

    // The login comes from the connection string, so no prompt is shown.
    pubADOConnection.LoginPrompt = false;
    adocntn_TTRS.LoginPrompt = false;

    // The scratch dataset: a static, read-only cursor whose command text is not scanned for
    // parameters.
    tmpADODataSet.SetConnection(&pubADOConnection);
    tmpADODataSet.SetCursorType(db::ctStatic);
    tmpADODataSet.SetLockType(db::ltReadOnly);
    tmpADODataSet.SetParamCheck(false);

    ResultADODataSet.SetConnection(&pubADOConnection);
    ResultADODataSet.SetLockType(db::ltReadOnly);
    ResultDataSource.SetDataSet(&ResultADODataSet);

    ADOCommand1.Connection = &pubADOConnection;

    // The browse table opens by table name on the shared connection.
    browTntADOTableLX.SetConnection(&pubADOConnection);
    browTntADOTableLX.SetCommandType(db::cmdTable);
    browDataSource.SetDataSet(&browTntADOTableLX);

    // The TTRS dataset alone uses the second connection.
    adods_TTRS.SetConnection(&adocntn_TTRS);
    dsrc_TTRS.SetDataSet(&adods_TTRS);

    browDBGrid->SetDataSource(&browDataSource);
    SQLResultDBGrid->SetDataSource(&ResultDataSource);
    // Every TTRS grid shares the one data source, so they all show the same rows.
    for (DataGrid* grid : ttrsGrids_)
        grid->SetDataSource(&dsrc_TTRS);
}

void TVelkin::ReleaseGrids() {
    // The grids are Qt children and outlive the data sources, which are members:
    // unbind them first so that no grid reads a source that is gone.
    browDBGrid->SetDataSource(nullptr);
    SQLResultDBGrid->SetDataSource(nullptr);
    for (DataGrid* grid : ttrsGrids_)
        grid->SetDataSource(nullptr);
}
