/*
 * Builds the user-administration form: a tab widget with pages for users with their roles and
 * hotels, roles with their functions, modules, tasks, task functions, lock parameters, issued
 * keys, the lock log and the audit trail. Each list is a read-only TovDBGrid over a TovQuery whose
 * SQL comes from TAdminRights. The constructor makes the queries first, then the pages and grids
 * bound to them, then ConnectGrids ties buttons, scrolling, double clicks, the Space key and
 * check-box clicks to the form's slots. The lock log and the audit grid start hidden. On its first
 * AfterShow the form either hands over to an already open tab with the same sign and closes, or
 * calls Refresh.
 */
#include "AdminUserManage.h"
#include "dataaccess/TovSession.h"

#include "dataaccess/baseMainSettings.h"
#include "dataaccess/ovQuery.h"
#include "grid/ovDbGrid.h"
#include "shell/FormRegistry.h"
#include "shell/GlyphLoading.h"
#include "text/TextLoading.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
using TColumns = QList<QPair<QString, QString>>; // field, caption key

// Wide enough for the demo's longest texts, narrow for flags and numbers.
int ColumnWidth(const QString &field)
{
    // Built once, on the first call, and shared by every grid of the form.
    static const QHash<QString, int> widths = {
        {QStringLiteral("ISALLOWED"), 32},     {QStringLiteral("ISACTIVE"), 70},
        {QStringLiteral("CODE"), 90},          {QStringLiteral("PORT"), 80},
        {QStringLiteral("GENDER"), 60},        {QStringLiteral("FIO"), 240},
        {QStringLiteral("FUNCTIONNAME"), 420}, {QStringLiteral("TASKNAME"), 320},
        {QStringLiteral("ROLENAME"), 200},     {QStringLiteral("HOTELNAME"), 200},
        {QStringLiteral("ADDRESS"), 300},      {QStringLiteral("NAME"), 220},
        {QStringLiteral("CHANGED_AT"), 150},   {QStringLiteral("USERLOGIN"), 110},
        {QStringLiteral("OBJECTID"), 90},      {QStringLiteral("BEFORE_TEXT"), 420},
        {QStringLiteral("AFTER_TEXT"), 420}};
    // Any field not listed, for example DEPARTNAME or IP, gets 160.
    return widths.value(field, 160);
}

// Links the caption to the input it names, so the label belongs to that input.
QLabel *Caption(const QString &key, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(key, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TfAdminUserManage::TfAdminUserManage(TovSession &session, QWidget *parent)
    : TAdvancedTunableForm(session, parent), FSession(session),
      FRights(std::make_unique<TAdminRights>(session))
{
    setObjectName(QStringLiteral("fAdminUserManage"));
    setWindowTitle(QStringLiteral("::"));
    // All queries are made before any page, because NewGrid binds each grid to its query while the
    // pages are built.
    qHotels = NewQuery("qHotels", TAdminRights::HotelsSQL());
    qRoles = NewQuery("qRoles", TAdminRights::RolesSQL());
    qRoleFunctions = NewQuery("qRoleFunctions", TAdminRights::RoleFunctionsSQL());
    qModules = NewQuery("qModules", TAdminRights::ModulesSQL());
    qUsers = NewQuery("qUsers", TAdminRights::UsersSQL());
    qTasks = NewQuery("qTasks", TAdminRights::TasksSQL());
    qTaskFunctions = NewQuery("qTaskFunctions", TAdminRights::TaskFunctionsSQL());
    qAllFunctions = NewQuery("qAllFunctions", TAdminRights::AllFunctionsSQL());
    qLockParams = NewQuery("qLockParams", TAdminRights::LockParamsSQL());
    // Only this query gets a table name and writes posted changes at once, which makes it the one
    // data set the form edits directly; every other list here is read-only.
    qLockParams->SetTableName(QStringLiteral("hotel_lockparams"));
    qLockParams->AutoApplyUpdatesOnPost = true;
    qLockKeys = NewQuery("qLockKeys", TAdminRights::IssuedKeysSQL());
    qLockLogs = NewQuery("qLockLogs", TAdminRights::LockLogSQL());
    qAudit = NewQuery("qAudit", TAdminRights::AuditSQL());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    btRefresh = NewButton("btRefresh", QStringLiteral("::refresh"));
    auto *top = new QHBoxLayout;
    top->addWidget(btRefresh);
    top->addStretch();
    layout->addLayout(top);
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMain->addTab(BuildUsersPage(), QStringLiteral("::users"));
    pcMain->addTab(BuildRolesPage(), QStringLiteral("::rolesforusers"));
    dbgModules =
        NewGrid("dbgModules", qModules, {{QStringLiteral("MODULENAME"), QStringLiteral("::module")}});
    pcMain->addTab(dbgModules, QStringLiteral("::modules"));
    // Adds its two catalogue tabs to pcMain itself, so it must run after pcMain exists and between
    // the modules and lock tabs to keep the tab order.
    BuildCataloguePages();
    pcMain->addTab(BuildLocksPage(), QStringLiteral("::lockparams"));
    pcMain->addTab(BuildAuditPage(), QStringLiteral("::audit"));
    layout->addWidget(pcMain);
    // Runs last because it refers to every button, grid and query made above.
    ConnectGrids();
}

TfAdminUserManage::~TfAdminUserManage() = default;

// One column list serves both the audit grid built in BuildAuditPage and the export type it is
// returned as.
AuditExport::Columns TfAdminUserManage::AuditColumns()
{
    return {{QStringLiteral("CHANGED_AT"), QStringLiteral("::auditat")},
            {QStringLiteral("USERLOGIN"), QStringLiteral("::USERLOGIN")},
            {QStringLiteral("ACTIONTEXT"), QStringLiteral("::auditaction")},
            {QStringLiteral("OBJECTTEXT"), QStringLiteral("::auditobject")},
            {QStringLiteral("OBJECTID"), QStringLiteral("::auditobjectid")},
            {QStringLiteral("BEFORE_TEXT"), QStringLiteral("::auditbefore")},
            {QStringLiteral("AFTER_TEXT"), QStringLiteral("::auditafter")}};
}

TovQuery *TfAdminUserManage::NewQuery(const char *name, const QStringList &sql)
{
    TovQuery *q = CreateQuery(FSession, this);
    q->setObjectName(QLatin1String(name));
    q->SetSQL(sql);
    return q;
}

// Read-only lists; flags (ISALLOWED, ISACTIVE) show as check marks.
TovDBGrid *TfAdminUserManage::NewGrid(const char *name, TovQuery *query, const TColumns &columns)
{
    auto *grid = new TovDBGrid(this);
    grid->setObjectName(QLatin1String(name));
    grid->InitSetting();
    grid->SetPossibleGridMode(pmOnlyGridMode);
    grid->SetReadOnly(true);
    grid->SortingDisabled = true;
    for (const auto &[field, caption] : columns) {
        TovColumn *c = grid->CreateColumn();
        c->SetFieldName(field);
        // An empty caption key, as the flag columns use, leaves the heading blank instead of
        // looking up a text.
        c->SetCaption(caption.isEmpty() ? QString() : TextByKey(caption));
        c->SettingsTitle = TextByKey(QStringLiteral("gridflagcolumn"));
        c->SetWidth(ColumnWidth(field));
        // Only the two flag fields become check boxes; every other field shows as text.
        if (field == QLatin1String("ISALLOWED") || field == QLatin1String("ISACTIVE"))
            c->SetIsCheckBox(true);
    }
    grid->MakeSystemColumns();
    // The data source is set only after all columns exist.
    grid->SetDataSource(query);
    return grid;
}

QPushButton *TfAdminUserManage::NewButton(const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(QLatin1String(name));
    return button;
}

QWidget *TfAdminUserManage::BuildUsersPage()
{
    auto *page = new QWidget(this);
    // The users grid and the two flag grids beside it are read-only; their flags change through
    // the toggles wired in ConnectGrids, not by editing cells.
    dbgUsers = NewGrid("dbgUsers", qUsers,
                       {{QStringLiteral("USERLOGIN"), QStringLiteral("::USERLOGIN")},
                        {QStringLiteral("FIO"), QStringLiteral("::FIO")},
                        {QStringLiteral("DEPARTNAME"), QStringLiteral("::DEPARTNAME")},
                        {QStringLiteral("ISACTIVE"), QStringLiteral("::ISACTIVE")},
                        {QStringLiteral("PHONE"), QStringLiteral("::PHONE")},
                        {QStringLiteral("TABNUMBER"), QStringLiteral("::TABNUMBER")},
                        {QStringLiteral("ADDRESS"), QStringLiteral("::address")},
                        {QStringLiteral("GENDER"), QStringLiteral("::GENDER")},
                        {QStringLiteral("BIRTHDATE"), QStringLiteral("::BIRTHDATE")}});
    // This grid and dbgRoles on the roles page share qRoles, so both show the same current role
    // and moving in either reaches the same AfterScroll.
    dbgUserRoles = NewGrid("dbgUserRoles", qRoles,
                           {{QStringLiteral("ISALLOWED"), QString()},
                            {QStringLiteral("ROLENAME"), QStringLiteral("::userroles")}});
    dbgUserHotels = NewGrid("dbgUserHotels", qHotels,
                            {{QStringLiteral("ISALLOWED"), QString()},
                             {QStringLiteral("HOTELNAME"), QStringLiteral("::allowedhotels")}});
    btAddUser = NewButton("btAddUser", QStringLiteral("::adduser"));
    btEditUser = NewButton("btEditUser", QStringLiteral("::edituser"));
    btActiveUser = NewButton("btActiveUser", QStringLiteral("::blockuser"));
    btDeleteUser = NewButton("btDeleteUser", QStringLiteral("::deleteuser"));
    // Two rows of buttons, so the page still fits a small screen at a large scale.
    auto *buttons = new QGridLayout;
    const QList<QPushButton *> userButtons = {btAddUser, btEditUser, btActiveUser, btDeleteUser};
    for (int i = 0; i < userButtons.size(); ++i)
        buttons->addWidget(userButtons[i], i / 2, i % 2);
    // The empty third column takes the spare width, keeping the buttons at the left.
    buttons->setColumnStretch(2, 1);
    auto *left = new QWidget(page);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(dbgUsers);
    leftLayout->addLayout(buttons);
    // Both columns of the flag lists stay in sight beside the users.
    for (TovDBGrid *grid : {dbgUserRoles, dbgUserHotels})
        grid->setMinimumWidth(250);
    auto *right = new QSplitter(Qt::Vertical, page);
    right->addWidget(dbgUserRoles);
    right->addWidget(dbgUserHotels);
    auto *split = new QSplitter(Qt::Horizontal, page);
    split->addWidget(left);
    split->addWidget(right);
    // The stretch factors share later resizing 3 to 2; setSizes gives the starting widths.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({600, 330});
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(split);
    return page;
}

QWidget *TfAdminUserManage::BuildRolesPage()
{
    auto *page = new QWidget(this);
    dbgRoles = NewGrid("dbgRoles", qRoles, {{QStringLiteral("ROLENAME"), QStringLiteral("::rolename")}});
    edRoleName = new QLineEdit(page);
    edRoleName->setObjectName(QStringLiteral("edRoleName"));
    edRoleName->setMinimumWidth(160);
    btAddRole = NewButton("btAddRole", QStringLiteral("::add"));
    btDeleteRole = NewButton("btDeleteRole", QStringLiteral("::delete"));
    auto *roleRow = new QGridLayout;
    roleRow->addWidget(Caption(QStringLiteral("::rolename"), edRoleName, page), 0, 0);
    // The name box spans three columns, so the two buttons below line up under its right part.
    roleRow->addWidget(edRoleName, 0, 1, 1, 3);
    roleRow->addWidget(btAddRole, 1, 2);
    roleRow->addWidget(btDeleteRole, 1, 3);
    roleRow->setColumnStretch(1, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(dbgRoles);
    left->addLayout(roleRow);
    dbgRoleFunctions = NewGrid("dbgRoleFunctions", qRoleFunctions,
                               {{QStringLiteral("FUNCTIONNAME"), QStringLiteral("::namefunc")}});
    dbgAllFunctions = NewGrid("dbgAllFunctions", qAllFunctions,
                              {{QStringLiteral("FUNCTIONNAME"), QStringLiteral("::namefunc")}});
    btAddFuncToRole = NewButton("btAddFuncToRole", QStringLiteral("::addfunctorole"));
    btDelFuncFromRole = NewButton("btDelFuncFromRole", QStringLiteral("::delfuncfromrole"));
    auto *moves = new QHBoxLayout;
    moves->addStretch();
    moves->addWidget(btAddFuncToRole);
    moves->addWidget(btDelFuncFromRole);
    moves->addStretch();
    // Both lists show the same column: a heading tells them apart.
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("::rolefunctions"), page));
    right->addWidget(dbgRoleFunctions);
    right->addLayout(moves);
    right->addWidget(new QLabel(QStringLiteral("::allfunctions"), page));
    right->addWidget(dbgAllFunctions);
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 2);
    layout->addLayout(right, 3);
    return page;
}

void TfAdminUserManage::BuildCataloguePages()
{
    dbgTasks = NewGrid("dbgTasks", qTasks,
                       {{QStringLiteral("NAME"), QStringLiteral("::taskname")},
                        {QStringLiteral("CODE"), QStringLiteral("::codetask")},
                        {QStringLiteral("TASKNAME"), QStringLiteral("::fulltaskname")}});
    btGenUnique = NewButton("btGenUnique", QStringLiteral("::genunique"));
    btAddTask = NewButton("btAddTask", QStringLiteral("::add"));
    btDeleteTask = NewButton("btDeleteTask", QStringLiteral("::delete"));
    // BuildCataloguePage creates cbModule, edTaskName and edCodeTask through its reference
    // parameters; they can be named only after this call.
    pcMain->addTab(BuildCataloguePage(dbgTasks,
                                      {QStringLiteral("::module"), QStringLiteral("::taskname"),
                                       QStringLiteral("::codetask")},
                                      cbModule, edTaskName, edCodeTask,
                                      {btGenUnique, btAddTask, btDeleteTask}),
                   QStringLiteral("::modulestasks"));
    dbgTaskFunctions = NewGrid("dbgTaskFunctions", qTaskFunctions,
                               {{QStringLiteral("CODE"), QStringLiteral("::codefunc")},
                                {QStringLiteral("NAME"), QStringLiteral("::namefunc")},
                                {QStringLiteral("FUNCTIONNAME"), QStringLiteral("::fullfuncname")}});
    btAddFunc = NewButton("btAddFunc", QStringLiteral("::add"));
    btDeleteFunc = NewButton("btDeleteFunc", QStringLiteral("::delete"));
    pcMain->addTab(BuildCataloguePage(dbgTaskFunctions,
                                      {QStringLiteral("::taskname"), QStringLiteral("::namefunc"),
                                       QStringLiteral("::codefunc")},
                                      cbTask, edFuncName, edCodeFunc, {btAddFunc, btDeleteFunc}),
                   QStringLiteral("::modulestasksfuncs"));
    // The object names are set here because the inputs only exist once BuildCataloguePage has
    // created them.
    const auto name = [](QWidget *w, const char *n) { w->setObjectName(QLatin1String(n)); };
    name(cbModule, "cbModule");
    name(edTaskName, "edTaskName");
    name(edCodeTask, "edCodeTask");
    name(cbTask, "cbTask");
    name(edFuncName, "edFuncName");
    name(edCodeFunc, "edCodeFunc");
}

// Buttons: the first ones beside the code, the last two under the inputs.
QWidget *TfAdminUserManage::BuildCataloguePage(TovDBGrid *grid, const QStringList &captions, QComboBox *&pick,
                                               QLineEdit *&name, QSpinBox *&code,
                                               QList<QPushButton *> buttons)
{
    auto *page = new QWidget(this);
    pick = new QComboBox(page);
    name = new QLineEdit(page);
    code = new QSpinBox(page);
    // The code box takes any value with up to nine digits, either sign, which stays inside the int
    // range of QSpinBox.
    code->setRange(-999999999, 999999999);
    auto *inputs = new QGridLayout;
    const QList<QWidget *> boxes = {pick, name, code};
    for (int row = 0; row < boxes.size(); ++row) {
        inputs->addWidget(Caption(captions.value(row), boxes[row], page), row, 0);
        inputs->addWidget(boxes[row], row, 1);
    }
    // The keyboard goes through the inputs first, then the buttons (they were made before).
    QWidget *previous = code;
    for (QPushButton *button : buttons) {
        setTabOrder(previous, button);
        previous = button;
    }
    setTabOrder(pick, name);
    setTabOrder(name, code);
    // With three buttons, as on the tasks page, the first goes beside the code at row 2, column 2;
    // the remaining two, or the only two on the functions page, go under the inputs at row 3, the
    // first aligned right in column 1.
    while (buttons.size() > 2)
        inputs->addWidget(buttons.takeFirst(), 2, 2);
    inputs->addWidget(buttons.value(0), 3, 1, Qt::AlignRight);
    inputs->addWidget(buttons.value(1), 3, 2);
    inputs->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(grid);
    layout->addLayout(inputs);
    return page;
}

QWidget *TfAdminUserManage::BuildLocksPage()
{
    const TColumns keyColumns = {{QStringLiteral("ROOMNAME"), QStringLiteral("::roomnumber")},
                                 {QStringLiteral("CARDSERIAL"), QStringLiteral("::cardserial")},
                                 {QStringLiteral("ACCOUNTFIO"), QStringLiteral("::fio")},
                                 {QStringLiteral("ACCOUNTNUMBER"), QStringLiteral("::guestacc")},
                                 {QStringLiteral("USERFIO"), QStringLiteral("::usercreate")}};
    pcLocks = new QTabWidget(this);
    pcLocks->setObjectName(QStringLiteral("pcLocks"));
    pcLocks->addTab(BuildWorkstationsPage(), QStringLiteral("::lockparamsworkstations"));
    dbgLockKeys = NewGrid("dbgLockKeys", qLockKeys, keyColumns);
    pcLocks->addTab(dbgLockKeys, QStringLiteral("::lockparamsallowedkeys"));
    auto *logPage = new QWidget(this);
    btLoadLockLogs = NewButton("btLoadLockLogs", QStringLiteral("::loadlocklogs"));
    dbgLockLogs = NewGrid("dbgLockLogs", qLockLogs, keyColumns);
    // The log grid stays hidden until it is loaded on request.
    dbgLockLogs->hide();
    auto *logLayout = new QVBoxLayout(logPage);
    logLayout->addWidget(btLoadLockLogs, 0, Qt::AlignLeft);
    logLayout->addWidget(dbgLockLogs, 1);
    logLayout->addStretch(); // holds the button at the top while the log is hidden
    pcLocks->addTab(logPage, QStringLiteral("::locklogs"));
    return pcLocks;
}

// Loaded on demand like the lock log: the trail grows with every booking.
QWidget *TfAdminUserManage::BuildAuditPage()
{
    auto *page = new QWidget(this);
    btLoadAudit = NewButton("btLoadAudit", QStringLiteral("::loadaudit"));
    btExportAudit = NewButton("btExportAudit", QStringLiteral("::exportaudit"));
    // Export starts disabled, before any audit rows are loaded.
    btExportAudit->setEnabled(false);
    dbgAudit = NewGrid("dbgAudit", qAudit, AuditColumns());
    dbgAudit->hide();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btLoadAudit);
    buttons->addWidget(btExportAudit);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(dbgAudit, 1);
    layout->addStretch();
    return page;
}

// The grid shows the workstations; the boxes under it edit the current one.
QWidget *TfAdminUserManage::BuildWorkstationsPage()
{
    auto *page = new QWidget(this);
    dbgLockParams = NewGrid("dbgLockParams", qLockParams,
                            {{QStringLiteral("WORKSTATION"), QStringLiteral("::workstation")},
                             {QStringLiteral("IP"), QStringLiteral("::ip")},
                             {QStringLiteral("PORT"), QStringLiteral("::port")}});
    edWorkstation = new QLineEdit(page);
    edWorkstation->setObjectName(QStringLiteral("edWorkstation"));
    edIp = new QLineEdit(page);
    edIp->setObjectName(QStringLiteral("edIp"));
    edPort = new QSpinBox(page);
    edPort->setObjectName(QStringLiteral("edPort"));
    // The port box allows exactly the TCP port range 0 to 65535.
    edPort->setRange(0, 65535);
    btAddWorkstation = NewButton("btAddWorkstation", QStringLiteral("::add"));
    btSaveWorkstation = NewButton("btSaveWorkstation", QStringLiteral("::save"));
    btDeleteWorkstation = NewButton("btDeleteWorkstation", QStringLiteral("::delete"));
    auto *row = new QGridLayout;
    const QList<QPair<QString, QWidget *>> boxes = {{QStringLiteral("::workstation"), edWorkstation},
                                                    {QStringLiteral("::ip"), edIp},
                                                    {QStringLiteral("::port"), edPort}};
    for (int i = 0; i < boxes.size(); ++i) {
        row->addWidget(Caption(boxes[i].first, boxes[i].second, page), 0, 2 * i);
        row->addWidget(boxes[i].second, 0, 2 * i + 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btAddWorkstation, btSaveWorkstation, btDeleteWorkstation})
        buttons->addWidget(b);
    // The button row lies under the inputs and spans all six grid columns.
    row->addLayout(buttons, 1, 0, 1, 6);
    // The workstation and IP columns share the spare width equally, the port column gets half of
    // what each of them gets.
    row->setColumnStretch(1, 2);
    row->setColumnStretch(3, 2);
    row->setColumnStretch(5, 1);
    auto *hint = new QLabel(QStringLiteral("::lockparamslabelhint"), page);
    hint->setWordWrap(true);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(dbgLockParams);
    layout->addLayout(row);
    layout->addWidget(hint);
    return page;
}

void TfAdminUserManage::ConnectGrids()
{
    // The form is the receiver context of every connection, so they end when the form is
    // destroyed.
    const auto onClick = [](QPushButton *button, auto slot, TfAdminUserManage *form) {
        connect(button, &QPushButton::clicked, form, slot);
    };
    onClick(btRefresh, &TfAdminUserManage::Refresh, this);
    onClick(
        btAddUser, [this] { EditUser(true); }, this);
    onClick(
        btEditUser, [this] { EditUser(false); }, this);
    onClick(btActiveUser, &TfAdminUserManage::ToggleUserActive, this);
    onClick(btDeleteUser, &TfAdminUserManage::DeleteUser, this);
    onClick(btAddRole, &TfAdminUserManage::AddRole, this);
    onClick(btDeleteRole, &TfAdminUserManage::DeleteRole, this);
    onClick(btAddFuncToRole, &TfAdminUserManage::AddFunctionToRole, this);
    onClick(btDelFuncFromRole, &TfAdminUserManage::DeleteFunctionFromRole, this);
    onClick(btGenUnique, &TfAdminUserManage::GenUnique, this);
    onClick(btAddTask, &TfAdminUserManage::AddTask, this);
    onClick(btDeleteTask, &TfAdminUserManage::DeleteTask, this);
    onClick(btAddFunc, &TfAdminUserManage::AddTaskFunction, this);
    onClick(btDeleteFunc, &TfAdminUserManage::DeleteTaskFunction, this);
    onClick(btAddWorkstation, &TfAdminUserManage::AddWorkstation, this);
    onClick(btSaveWorkstation, &TfAdminUserManage::SaveWorkstation, this);
    onClick(btDeleteWorkstation, &TfAdminUserManage::DeleteWorkstation, this);
    onClick(btLoadLockLogs, &TfAdminUserManage::LoadLockLogs, this);
    onClick(btLoadAudit, &TfAdminUserManage::LoadAudit, this);
    onClick(btExportAudit, &TfAdminUserManage::AskExportAudit, this);
    // Each move in the users list runs RecomputeFlags, which brings the role and hotel flags in
    // line with the user now selected.
    qUsers->AfterScroll = [this](TovDataSet &) { RecomputeFlags(); };
    qRoles->AfterScroll = [this](TovDataSet &) {
        // While FRecomputing is set, moves of qRoles do not reload the role functions.
        if (!FRecomputing)
            ReloadRoleFunctions();
    };
    qLockParams->AfterScroll = [this](TovDataSet &) { ShowWorkstation(); };
    dbgUserHotels->OnDblClick = [this](TovDBGrid *) { ToggleHotel(); };
    dbgUserRoles->OnDblClick = [this](TovDBGrid *) { ToggleRole(); };
    dbgUsers->OnDblClick = [this](TovDBGrid *) { EditUser(false); };
    // Space on a flag list runs the same toggle as a double click or a check-box click; the key is
    // zeroed through its reference to mark it handled.
    const auto spaceToggles = [](TovDBGrid *grid, auto toggle) {
        grid->OnKeyDown = [toggle](TovDBGrid *, int &key, int) {
            if (key == Qt::Key_Space) {
                toggle();
                key = 0;
            }
        };
    };
    spaceToggles(dbgUserHotels, [this] { ToggleHotel(); });
    spaceToggles(dbgUserRoles, [this] { ToggleRole(); });
    dbgUserHotels->OnCheckBoxClick = [this](TovDBGrid *, TovColumn *) { ToggleHotel(); };
    dbgUserRoles->OnCheckBoxClick = [this](TovDBGrid *, TovColumn *) { ToggleRole(); };
    // Only the ISACTIVE column of the users grid is a check box, so a check-box click there can
    // only mean blocking or unblocking.
    dbgUsers->OnCheckBoxClick = [this](TovDBGrid *, TovColumn *) { ToggleUserActive(); };
}

void TfAdminUserManage::LoadGlyphs()
{
    for (const auto &[button, name] :
         {std::pair{btAddFuncToRole, "GreenUp"}, std::pair{btDelFuncFromRole, "RedDown"}}) {
        QPixmap glyph;
        // A glyph that cannot be loaded leaves its button with the caption only.
        if (LoadGlyph(QStringLiteral("Buttons"), QLatin1String(name), glyph))
            button->setIcon(glyph);
    }
}

void TfAdminUserManage::AfterShow()
{
    TAdvancedTunableForm::AfterShow();
    // FShown makes the rest run on the first show only; later shows just run the base class's
    // AfterShow.
    if (FShown)
        return;
    FShown = true;
    // Looks for another open tab with this form's sign, so a second copy of the administration
    // form does not stay open.
    const int existing = FindTabBySign(QLatin1String(Sign));
    if (existing >= 0) {
        // Closed once the window has finished opening this tab.
        QTimer::singleShot(0, this, [this, existing] {
            ActivateTab(existing);
            close();
        });
        return;
    }
    // Data is loaded only on the first show, and only by the copy of the form that stays open.
    Refresh();
}

void RegisterAdminUserManage()
{
    // Makes the form class known to the form registry so the shell can create it.
    RegisterFormClass<TfAdminUserManage>();
}
