// The client-side recordset over rows in memory: moving, sorting, filtering,
// finding, seeking, bookmarks, clones and edits that stay in memory.
#include "Fixture.h"

#include <QTest>

using namespace ado;
using fixture::ids;

namespace {
// Reads the ID field as int64. It throws at either end, since Value() throws when there is no
// current row.
int64_t currentId(Recordset& rs) {
    return rs.Fields(u"ID").Value().get<int64_t>();
}
// EOF is tested before BOF because an empty recordset is at both ends, and it then reports "EOF".
QString where(Recordset& rs) {
    if (rs.Eof())
        return "EOF";
    if (rs.Bof())
        return "BOF";
    return QString::number(currentId(rs));
}
} // namespace

class TestRecordset : public QObject {
    Q_OBJECT
private slots:
    // The fixture's rows hold the IDs 1 to 5 in fetch order, and a fresh recordset stands on the
    // first of them.
    void movesAndEnds() {
        auto rs = fixture::fruit();
        QCOMPARE(rs->RecordCount(), int64_t(5));
        QVERIFY(!rs->Bof() && !rs->Eof());
        QCOMPARE(currentId(*rs), int64_t(1));
        rs->MoveLast();
        QCOMPARE(currentId(*rs), int64_t(5));
        rs->MoveNext();
        QVERIFY(rs->Eof());
        // At EOF, MoveNext and reading a value both throw, but MovePrevious returns to the last
        // row.
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->MoveNext());
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->Fields(0).Value());
        rs->MovePrevious();
        QCOMPARE(currentId(*rs), int64_t(5));
        rs->MoveFirst();
        rs->MovePrevious();
        QVERIFY(rs->Bof() && !rs->Eof());
        // Move counts from the BOF position, which lies before the first row, so 3 steps land on
        // ID 3. AbsolutePosition is 1-based and gives 3.
        rs->Move(3);
        QCOMPARE(currentId(*rs), int64_t(3));
        QCOMPARE(rs->AbsolutePosition(), int64_t(3));
        // Moving past the end stops at EOF without throwing.
        rs->Move(10);
        QVERIFY(rs->Eof());
    }

    // A filter that matches nothing gives a count of 0 with Bof and Eof both true. MoveFirst does
    // not throw there, and an empty filter brings back every row with the first one current.
    void emptyIsBothEnds() {
        auto rs = fixture::fruit();
        rs->setFilter(u"ID > 100");
        QCOMPARE(rs->RecordCount(), int64_t(0));
        QVERIFY(rs->Bof() && rs->Eof());
        rs->MoveFirst();
        QVERIFY(rs->Bof() && rs->Eof());
        rs->setFilter(u"");
        QCOMPARE(currentId(*rs), int64_t(1));
        QCOMPARE(rs->RecordCount(), int64_t(5));
    }

    void fieldsAndValues() {
        auto rs = fixture::fruit();
        // Six fields with indexes 0 to 5. Names are looked up without regard to case, so "full
        // name" finds index 5, while index 6 and unknown names throw.
        QCOMPARE(rs->FieldCount(), 6);
        QCOMPARE(rs->FieldIndex(u"full name"), 5);
        QCOMPARE(rs->FieldIndex(u"nope"), -1);
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->Fields(u"nope"));
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->Fields(6));
        rs->MoveNext();
        QVERIFY(rs->Fields(u"qty").Value().isNull());
        QVERIFY(rs->Fields(u"Full Name").Value().isNull());
        // Price compares as a Decimal value, and the second row holds nulls in Qty and Full Name.
        QVERIFY(rs->Fields(u"Price").Value() == Variant(Decimal{"0.25"}));
        QVERIFY(rs->Fields(u"Born").Value() == Variant(fixture::date(2023, 1, 1)));
        rs->MoveLast();
        QVERIFY(rs->Fields(u"Full Name").Value() == Variant(u"台北"));
        // Rows built in memory carry no base table, so the property is null. Asking for a property
        // that does not exist throws.
        QVERIFY(rs->Fields(u"Name").Property(u"BaseTableName").isNull());
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->Fields(u"Name").Property(u"Nope"));
    }

    void sorts_data() {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QString>("ids");
        QTest::newRow("text ignores case") << "Name"
                                           << "1,4,2,3,5";
        QTest::newRow("desc") << "Name DESC"
                              << "5,3,2,4,1";
        // Qty in fetch order is 10, NULL, 5, 10, 0. Ascending puts NULL(2) first, then 0(5) and
        // 5(3), and the tie at 10 keeps fetch order: 1 before 4.
        QTest::newRow("nulls first, stable") << "Qty ASC"
                                             << "2,5,3,1,4";
        // Qty DESC leaves IDs 1 and 4 tied at 10. Price DESC breaks the tie in favour of 4, and
        // NULL(2) comes last.
        QTest::newRow("two keys") << "Qty DESC, Price DESC"
                                  << "4,1,3,5,2";
        // Decimals are compared by value, not as text.
        QTest::newRow("decimal by value") << "Price"
                                          << "5,2,1,4,3";
        QTest::newRow("date") << "Born"
                              << "3,5,2,1,4";
        QTest::newRow("bracketed") << "[Full Name] desc"
                                   << "5,4,3,1,2";
        // An empty sort gives back the fetch order.
        QTest::newRow("cleared") << ""
                                 << "1,2,3,4,5";
    }
    void sorts() {
        QFETCH(QString, sort);
        QFETCH(QString, ids);
        auto rs = fixture::fruit();
        rs->setSort(sort.toStdU16String());
        QCOMPARE(fixture::ids(*rs), ids);
        // Sort() returns the text exactly as it was set, keeping the case of "desc" and the
        // brackets.
        QCOMPARE(QString::fromStdU16String(rs->Sort()), sort);
    }

    void sortRejectsUnknownField() {
        auto rs = fixture::fruit();
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->setSort(u"Nope"));
    }

    // After two MoveNext calls the current row is ID 3. Its bookmark stays valid through a sort.
    void bookmarksSurviveSortAndFilter() {
        auto rs = fixture::fruit();
        rs->MoveNext();
        rs->MoveNext();
        const Bookmark cherry = rs->bookmark();
        rs->setSort(u"Name DESC");
        rs->setBookmark(cherry);
        QCOMPARE(currentId(*rs), int64_t(3));
        // ID 3 has Qty 5, so the filter hides it. Setting the bookmark then lands on EOF instead
        // of throwing, but an unknown bookmark such as 999 throws.
        rs->setFilter(u"Qty = 10");
        rs->setBookmark(cherry); // hidden by the filter
        QVERIFY(rs->Eof());
        rs->setFilter(u"");
        rs->setBookmark(cherry);
        QCOMPARE(currentId(*rs), int64_t(3));
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->setBookmark(999));
    }

    void filterCombinesWithSort() {
        auto rs = fixture::fruit();
        rs->setSort(u"Price DESC");
        // "<> Null" drops ID 2, whose Qty is null, and leaves 4 rows in Price DESC order.
        // RecordCount counts only what the filter shows.
        rs->setFilter(u"Qty <> Null");
        QCOMPARE(ids(*rs), QString("3,4,1,5"));
        QCOMPARE(rs->RecordCount(), int64_t(4));
    }

    // A sorted recordset keeps its sorted rows while only the filter changes; rows
    // added, edited or deleted through another recordset on the same rows, and a
    // new sort, must still show in the order.
    void sortedOrderFollowsRowChangesAcrossFilters() {
        auto rs = fixture::fruit();
        auto clone = rs->Clone(LockType::ReadOnly);
        clone->setSort(u"Name");
        QCOMPARE(ids(*clone), QString("1,4,2,3,5"));
        // Changing only the filter keeps the sorted order: ID 2 drops out and comes back at its
        // place.
        clone->setFilter(u"Qty <> Null");
        QCOMPARE(ids(*clone), QString("1,4,3,5"));
        clone->setFilter(u"");
        QCOMPARE(ids(*clone), QString("1,4,2,3,5"));

        // rs now stands on ID 2. Renaming it to Zucchini moves it to the end of the clone's Name
        // order once the clone applies a filter again.
        rs->MoveNext();
        rs->Fields(u"Name").setValue(u"Zucchini");
        rs->Update();
        clone->setFilter(u"ID > 1");
        QCOMPARE(ids(*clone), QString("4,3,5,2"));

        // The added ID 6 shows in the clone at its sorted place, between 4 and 3.
        rs->AddNew();
        rs->Fields(u"ID").setValue(int64_t{6});
        rs->Fields(u"Name").setValue(u"Avocado");
        rs->Update();
        clone->setFilter(u"");
        QCOMPARE(ids(*clone), QString("1,4,6,3,5,2"));

        // The Find starts from the first row and lands on ID 3. Once it is deleted, the clone's
        // order no longer holds it.
        rs->MoveFirst();
        rs->Find(u"ID = 3");
        rs->Delete();
        clone->setFilter(u"ID <> 1");
        QCOMPARE(ids(*clone), QString("4,6,5,2"));

        // The new sort is built from the rows as they stand now: the five left, reversed.
        clone->setSort(u"Name DESC");
        clone->setFilter(u"");
        QCOMPARE(ids(*clone), QString("2,5,6,4,1"));
    }

    void finds_data() {
        QTest::addColumn<QString>("criterion");
        // 0 means no start bookmark. Otherwise the row with that ID gives the start bookmark, and
        // found is an ID, "EOF" or "BOF".
        QTest::addColumn<int>("startId"); // 0: from the current row (the first)
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("found");
        QTest::newRow("first match") << "Qty = 10" << 0 << 0 << 1 << "1";
        QTest::newRow("skip current") << "Qty = 10" << 0 << 1 << 1 << "4";
        // Traced from the bookmark of ID 2, whose Qty is null: 3 has Qty 5, and 4 has Qty 10, so
        // the search finds 4.
        QTest::newRow("from bookmark") << "Qty = 10" << 2 << 0 << 1 << "4";
        QTest::newRow("backward") << "Qty = 10" << 3 << 0 << -1 << "1";
        // Starting at ID 4 with skip 1, the search passes over 4 itself and moves back through 3
        // and 2 to reach 1.
        QTest::newRow("backward skip") << "Qty = 10" << 4 << 1 << -1 << "1";
        // A forward search that finds nothing ends at EOF, and a backward one ends at BOF.
        QTest::newRow("not found forward") << "Name = 'kiwi'" << 0 << 0 << 1 << "EOF";
        QTest::newRow("not found backward") << "Name = 'kiwi'" << 5 << 0 << -1 << "BOF";
        // The pattern is matched without regard to case, and "*" stands for any run of characters.
        QTest::newRow("like") << "Name LIKE 'ch*'" << 0 << 0 << 1 << "3";
        QTest::newRow("null") << "Qty = Null" << 0 << 0 << 1 << "2";
    }
    void finds() {
        QFETCH(QString, criterion);
        QFETCH(int, startId);
        QFETCH(int, skip);
        QFETCH(int, direction);
        QFETCH(QString, found);
        auto rs = fixture::fruit();
        std::optional<Bookmark> start;
        if (startId) {
            // A first Find locates the start row. MoveFirst then puts the current row back on the
            // first, so only the start bookmark decides where the search begins.
            rs->Find(u"ID = " + QString::number(startId).toStdU16String());
            start = rs->bookmark();
            rs->MoveFirst();
        }
        // skip counts the rows passed over before testing, so a skip of 1 leaves out the start row
        // itself.
        rs->Find(criterion.toStdU16String(), skip,
                 direction > 0 ? SearchDirection::Forward : SearchDirection::Backward, start);
        QCOMPARE(where(*rs), found);
    }

    void findRejectsCompoundCriteria() {
        auto rs = fixture::fruit();
        // Only one comparison is allowed, and a criterion naming an unknown field throws too.
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->Find(u"ID = 1 AND Qty = 10"));
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->Find(u"Nope = 1"));
    }

    void findHonoursSortAndFilter() {
        auto rs = fixture::fruit();
        // Find follows the visible order. Under ID DESC the first row with Qty 10 met is 4.
        rs->setSort(u"ID DESC");
        rs->Find(u"Qty = 10");
        QCOMPARE(currentId(*rs), int64_t(4));
        // With only IDs 3, 2 and 1 visible, the search from the current row finds 1.
        rs->setFilter(u"ID < 4");
        rs->Find(u"Qty = 10");
        QCOMPARE(currentId(*rs), int64_t(1));
    }

    void seeks_data() {
        QTest::addColumn<int>("qty");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("found");
        // Qty in index order (ties in fetch order): NULL(2) 0(5) 5(3) 10(1) 10(4)
        QTest::newRow("first eq") << 10 << int(SeekOption::FirstEQ) << "1";
        QTest::newRow("last eq") << 10 << int(SeekOption::LastEQ) << "4";
        QTest::newRow("first eq missing") << 7 << int(SeekOption::FirstEQ) << "EOF";
        QTest::newRow("after eq hit") << 5 << int(SeekOption::AfterEQ) << "3";
        QTest::newRow("after eq between") << 7 << int(SeekOption::AfterEQ) << "1";
        QTest::newRow("after") << 5 << int(SeekOption::After) << "1";
        QTest::newRow("after last") << 10 << int(SeekOption::After) << "EOF";
        QTest::newRow("before eq") << 7 << int(SeekOption::BeforeEQ) << "3";
        QTest::newRow("before eq hit") << 10 << int(SeekOption::BeforeEQ) << "4";
        // Before 5 takes the last key below 5, which is 0(5). Before -1 still finds NULL(2), since
        // null sorts below every value.
        QTest::newRow("before") << 5 << int(SeekOption::Before) << "5";
        QTest::newRow("before all values: null sorts first")
            << -1 << int(SeekOption::Before) << "2";
    }
    void seeks() {
        QFETCH(int, qty);
        QFETCH(int, option);
        QFETCH(QString, found);
        auto rs = fixture::fruit();
        // Seeking needs an index, so SupportsSeek turns true only after setIndex.
        QVERIFY(!rs->SupportsSeek());
        rs->setIndex(u"Qty");
        QVERIFY(rs->SupportsSeek());
        // The value list is matched against the index columns in order, and the option decides
        // which row of a tie, or which neighbour, becomes current.
        rs->Seek({Variant(int64_t{qty})}, static_cast<SeekOption>(option));
        QCOMPARE(where(*rs), found);
    }

    void seeksOnTwoColumns() {
        auto rs = fixture::fruit();
        // A two-column index on Qty then Name. The text key "APPLE PIE" matches ID 4 without
        // regard to case.
        rs->setIndex(u"Qty;Name");
        rs->Seek({Variant(int64_t{10}), Variant(u"APPLE PIE")});
        QCOMPARE(currentId(*rs), int64_t(4));
        // A key on the first column alone is allowed, and LastEQ picks the later of the two rows
        // at 10.
        rs->Seek({Variant(int64_t{10})}, SeekOption::LastEQ);
        QCOMPARE(currentId(*rs), int64_t(4));
        // More key values than the index has columns throws, and so does an index naming an
        // unknown field.
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->Seek({1, 2, 3}));
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->setIndex(u"Nope"));
    }

    void cloneHasOwnPositionSortAndFilter() {
        auto rs = fixture::fruit();
        rs->setFilter(u"Qty = 10");
        rs->MoveLast();
        // The clone does not take over the filter or the position: it shows all 5 rows from the
        // first. Sorting the clone leaves rs at ID 4 with its filtered rows 1 and 4.
        auto clone = rs->Clone(LockType::ReadOnly);
        QCOMPARE(clone->RecordCount(), int64_t(5));
        QCOMPARE(currentId(*clone), int64_t(1));
        clone->setSort(u"ID DESC");
        QCOMPARE(currentId(*rs), int64_t(4));
        QCOMPARE(ids(*rs), QString("1,4"));
        // Bookmarks are shared: a row found in the clone is found in the original.
        clone->Find(u"Name = 'apple pie'");
        rs->setBookmark(clone->bookmark());
        QCOMPARE(currentId(*rs), int64_t(4));
        // A clone opened ReadOnly refuses both edits and new rows.
        QVERIFY_THROWS_EXCEPTION(AdoError, clone->Fields(u"Name").setValue(u"x"));
        QVERIFY_THROWS_EXCEPTION(AdoError, clone->AddNew());
        // The clone outlives a close of the original.
        rs->Close();
        QCOMPARE(clone->RecordCount(), int64_t(5));
    }

    void editsStayInMemoryWithoutConnection() {
        auto rs = fixture::fruit();
        auto clone = rs->Clone();
        rs->MoveNext();
        const Bookmark banana = rs->bookmark();
        // The change stays pending: Value shows 7 while OriginalValue still holds the stored null,
        // until CancelUpdate throws the change away.
        rs->Fields(u"Qty").setValue(int64_t{7});
        QCOMPARE(rs->editMode(), EditMode::InProgress);
        QVERIFY(rs->Fields(u"Qty").Value() == Variant(int64_t{7}));
        QVERIFY(rs->Fields(u"Qty").OriginalValue().isNull());
        rs->CancelUpdate();
        QVERIFY(rs->Fields(u"Qty").Value().isNull());

        // The text is converted to the field's integer type on setValue, so text that cannot be
        // converted, such as "many", throws.
        rs->Fields(u"Qty").setValue(u"8"); // converted to the field's type
        rs->Update();
        QVERIFY(rs->Fields(u"Qty").Value() == Variant(int64_t{8}));
        // The clone shares the rows, so the update shows there at the same bookmark.
        clone->setBookmark(banana);
        QVERIFY(clone->Fields(u"Qty").Value() == Variant(int64_t{8}));
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->Fields(u"Qty").setValue(u"many"));

        rs->AddNew();
        rs->Fields(u"ID").setValue(int64_t{6});
        rs->Fields(u"Name").setValue(u"Fig");
        rs->Update();
        QCOMPARE(rs->RecordCount(), int64_t(6));
        QCOMPARE(currentId(*rs), int64_t(6));
        // Fields that were never set on the new row read as null.
        QVERIFY(rs->Fields(u"Price").Value().isNull());

        // The new row's bookmark minus 5 is the first row's bookmark when bookmarks run from 1 to
        // 6, so the search starts from the top and lands on ID 3.
        rs->Find(u"ID = 3", 0, SearchDirection::Forward, rs->bookmark() - 5);
        rs->Delete();
        QCOMPARE(rs->RecordCount(), int64_t(5));
        // After Delete, the row that followed the deleted one, ID 4, becomes current.
        QCOMPARE(currentId(*rs), int64_t(4));
        QCOMPARE(ids(*rs), QString("1,2,4,5,6"));
    }

    // Text is held a byte a character when all of it is below U+0100, as UTF-16
    // otherwise; either way it reads back exactly as set, through a replace too.
    void textReadsBackAsSet_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("ASCII") << "Fig";
        // Every character here is below U+0100, including the ones above 0x7F, so the text can be
        // held at one byte a character.
        QTest::newRow("Latin-1 above 0x7F") << QString::fromUtf8("caf\u00e9 \u00ff\u0080");
        // A NUL inside the text must not cut it short.
        QTest::newRow("a NUL inside") << QString("a") + QChar(0) + "b";
        // One character past 0xFF is enough to need UTF-16.
        QTest::newRow("last character past 0xFF") << QString::fromUtf8("\u00ff\u0100");
        QTest::newRow("Chinese") << QString::fromUtf8("\u4e2d\u6587");
        // A character outside the BMP takes two UTF-16 units, and both must survive.
        QTest::newRow("surrogate pair") << QString::fromUtf8("\U0001F600x");
    }
    void textReadsBackAsSet() {
        QFETCH(QString, text);
        const WideString wide = text.toStdU16String();
        auto rs = fixture::fruit();
        rs->AddNew();
        rs->Fields(u"ID").setValue(int64_t{6});
        rs->Fields(u"Name").setValue(wide);
        rs->Update();
        QVERIFY(rs->Fields(u"Name").Value() == Variant(wide));
        // Replaced by text held the other way, then back.
        rs->Fields(u"Name").setValue(WideString(u"\u6587") + wide);
        rs->Update();
        QVERIFY(rs->Fields(u"Name").Value() == Variant(WideString(u"\u6587") + wide));
        rs->Fields(u"Name").setValue(wide);
        rs->Update();
        QVERIFY(rs->Fields(u"Name").Value() == Variant(wide));
        // Even the empty text reads back as a value, not as null.
        QVERIFY(!rs->Fields(u"Name").Value().isNull());
    }

    void addNewThenCancelReturns() {
        auto rs = fixture::fruit();
        rs->MoveNext();
        rs->AddNew();
        rs->Fields(u"Name").setValue(u"x");
        rs->CancelUpdate();
        // CancelUpdate after AddNew returns to the row that was current before it, ID 2, and adds
        // no row.
        QCOMPARE(currentId(*rs), int64_t(2));
        QCOMPARE(rs->RecordCount(), int64_t(5));
    }

    // A grid repainting reads every row while the current one holds a pending
    // change: the change, the position and the edit mode must come through.
    void readsByRowLeavePendingChange_data() {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("filter");
        QTest::newRow("edit") << false << "";
        QTest::newRow("add") << true << "";
        QTest::newRow("edit, filtered") << false << "Qty <> 5";
        QTest::newRow("add, filtered") << true << "Qty <> 5";
    }
    void readsByRowLeavePendingChange() {
        QFETCH(bool, adding);
        QFETCH(QString, filter);
        auto rs = fixture::fruit();
        rs->setFilter(filter.toStdU16String());
        // The count before any change, under the case's filter.
        const int64_t rows = rs->RecordCount();
        rs->MoveNext();
        const Bookmark second = rs->bookmark();
        if (adding) {
            rs->AddNew();
            rs->Fields(u"ID").setValue(int64_t{9});
        }
        rs->Fields(u"Name").setValue(u"Kiwi");
        const EditMode mode = rs->editMode();
        QStringList names;
        // The loop walks backward and prepends each name, so names ends in row order. Every row
        // index maps to a bookmark and back to the same index.
        for (int64_t row = rs->RecordCount() - 1; row >= 0; --row) {
            names.prepend(QString::fromStdU16String(rs->ValueAt(row, 1).get<WideString>()));
            QCOMPARE(rs->RowOfBookmark(rs->BookmarkAt(row)), row);
        }
        // ValueAt reads the rows as stored, so the pending "Kiwi" is not among them, and the edit
        // mode survives the reads.
        QVERIFY(!names.contains("Kiwi")); // the rows as they stand, not the pending value
        QCOMPARE(rs->editMode(), mode);
        QVERIFY(rs->Fields(u"Name").Value() == Variant(u"Kiwi"));
        rs->Update();
        if (adding) {
            // Update of an added row adds one row to the count and leaves the new ID 9 current.
            QCOMPARE(rs->RecordCount(), rows + 1);
            QCOMPARE(currentId(*rs), int64_t(9));
        } else {
            // An edit keeps the second row current, and after Update the second visible row holds
            // the new name.
            QCOMPARE(rs->bookmark(), second);
            QVERIFY(rs->ValueAt(1, 1) == Variant(u"Kiwi"));
        }
    }

    void readsByRowRefuseWhatIsNotThere() {
        auto rs = fixture::fruit();
        // With ID 3 hidden, the rows visible are 1, 2, 4 and 5 at the row indexes 0 to 3, so index
        // 4 and field 6 are out of range.
        rs->setFilter(u"ID <> 3");
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->ValueAt(-1, 0));
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->ValueAt(4, 0));
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->ValueAt(0, 6));
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->BookmarkAt(4));
        // Bookmarks follow the IDs here: 4 sits at row index 2, 3 is hidden, and 0 and 99 name no
        // row. Each gives -1 instead of throwing.
        QCOMPARE(rs->RowOfBookmark(3), int64_t(-1)); // hidden by the filter
        QCOMPARE(rs->RowOfBookmark(4), int64_t(2));
        QCOMPARE(rs->RowOfBookmark(0), int64_t(-1));
        QCOMPARE(rs->RowOfBookmark(99), int64_t(-1));
        // None of these reads moved the current row.
        QCOMPARE(currentId(*rs), int64_t(1));
    }

    void closedRefusesWork() {
        auto rs = fixture::fruit();
        rs->Close();
        QCOMPARE(rs->State(), ObjectState::Closed);
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->MoveFirst());
        QVERIFY_THROWS_EXCEPTION(AdoError, rs->RecordCount());
        // A closed recordset throws on moves and counts, but FieldCount gives 0 and it has no
        // connection.
        QCOMPARE(rs->FieldCount(), 0);
        QVERIFY(rs->ActiveConnection() == nullptr);
    }
};

QTEST_APPLESS_MAIN(TestRecordset)
#include "tst_recordset.moc"
