/*
 * Builds the fixed set of organisations, users, rooms and old messages that the server starts
 * from, and answers lookups on it. load takes the built-in data, fits the member ids to an
 * optional single group, adds the rooms, and then merges in the passwords, tokens and seeding time
 * kept in the accounts file, creating whatever is absent there. Lookups scan the lists and return
 * pointers into them, or null when nothing matches, so a result is good only while the seed lives
 * and its lists stay unchanged. Ids of private and service rooms are computed from the users,
 * which lets a room be recognised by rebuilding its id.
 */
#include "StandinSeed.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>

namespace {

// Draws from the operating system's generator, since the results serve as credentials. bounded
// gives 0 to size - 1, so the terminating zero of the alphabet is never picked.
QString randomText(int length, const char* alphabet)
{
    const int size = static_cast<int>(qstrlen(alphabet));
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]);
    return text;
}

// Readable passwords for the printed accounts: no look-alike letters.
QString newPassword()
{
    return randomText(10, "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
}

QString newToken()
{
    // 32 hexadecimal digits make 128 random bits.
    return randomText(32, "0123456789abcdef");
}

// Passwords, tokens and rooms are left empty here for load to fill. addRooms picks the users by
// position, so a new user belongs at the end of the list.
StandinSeed fixedData()
{
    StandinSeed seed;
    seed.organs = {
        { 101, QStringLiteral("华东汽配贸易有限公司"), QStringLiteral("华东汽配"), QStringLiteral("021-55550101"),
            QStringLiteral("上海市嘉定区汽车城路1号") },
        { 102, QStringLiteral("江南配件商行"), QStringLiteral("江南配件"), QStringLiteral("0512-55550102"),
            QStringLiteral("苏州市吴中区配件街8号") },
    };
    seed.users = {
        { 1001, QStringLiteral("bu1001"), QStringLiteral("zhangwei"), QStringLiteral("13800001001"),
            QStringLiteral("张伟"), QStringLiteral("张伟"), 101, true, false, {}, {} },
        { 1002, QStringLiteral("bu1002"), QStringLiteral("lina01"), QStringLiteral("13800001002"), QStringLiteral("李娜"),
            QStringLiteral("李娜"), 101, false, true, {}, {} },
        { 1003, QStringLiteral("bu1003"), QStringLiteral("wangfang"), QStringLiteral("13800001003"),
            QStringLiteral("王芳"), QStringLiteral("王芳"), 102, true, false, {}, {} },
        { 1004, QStringLiteral("bu1004"), QStringLiteral("liuyang"), QStringLiteral("13800001004"),
            QStringLiteral("刘洋"), QStringLiteral("刘洋"), 102, false, false, {}, {} },
    };
    seed.group = { 201, QStringLiteral("长三角配件商圈"), QStringLiteral("长三角商圈"), QStringLiteral("G201"), 101,
        { 101, 102 } };
    seed.quickReplies = {
        { 1, QStringLiteral("hi"), QStringLiteral("您好，请问有什么可以帮您？") },
        { 2, QStringLiteral("wait"), QStringLiteral("请稍等，正在为您查询。") },
        { 3, QStringLiteral("bye"), QStringLiteral("感谢您的咨询，祝您生意兴隆！") },
    };
    seed.news = {
        { 1, 101, QStringLiteral("新到一批刹车片"), QStringLiteral("原厂刹车片到货，欢迎询价。") },
        { 2, 102, QStringLiteral("周末仓库盘点"), QStringLiteral("本周六仓库盘点，发货顺延一天。") },
    };
    return seed;
}

// Needs the four built-in users in their given order. Members and senders are stored by number, so
// these rooms stay the same when a single group changes the member ids.
void addRooms(StandinSeed& seed)
{
    const StandinSeed::User& zhang = seed.users.at(0);
    const StandinSeed::User& li = seed.users.at(1);
    const StandinSeed::User& wang = seed.users.at(2);
    const StandinSeed::User& liu = seed.users.at(3);
    // The last number of each message is its age in minutes at seeding time; roomRecords turns it
    // into a timestamp.
    seed.rooms = {
        { StandinSeed::organRoomId(zhang, wang), QString(), QStringLiteral("0"), { zhang.id, wang.id },
            { { wang.id, QStringLiteral("张总，前刹车片还有货吗？"), 180 },
                { zhang.id, QStringLiteral("有的，今天下午可以发。"), 175 },
                { wang.id, QStringLiteral("好的，麻烦报个价。"), 170 } } },
        { StandinSeed::organRoomId(li, liu), QString(), QStringLiteral("0"), { li.id, liu.id },
            { { liu.id, QStringLiteral("上次的订单到了，谢谢。"), 60 } } },
        { QStringLiteral("jzt_1_standin_partners"), QStringLiteral("华东江南采购群"), QStringLiteral("1"),
            { zhang.id, li.id, wang.id, liu.id },
            { { zhang.id, QStringLiteral("欢迎大家，本群用于日常采购沟通。"), 1440 },
                { liu.id, QStringLiteral("收到。"), 1430 } } },
    };
}

} // namespace

// Puts the larger number first, so both users arrive at the same id. Organisations and users are
// ordered separately: 1001 of organisation 101 and 1003 of 102 give "organ_0_102_101_1003_1001".
QString StandinSeed::organRoomId(const User& a, const User& b)
{
    return QStringLiteral("organ_0_%1_%2_%3_%4")
        .arg(std::max(a.organId, b.organId))
        .arg(std::min(a.organId, b.organId))
        .arg(std::max(a.id, b.id))
        .arg(std::min(a.id, b.id));
}

// Customer 1001 has "jzt_0_bu1001" without a single group, and "jzt_4_7_bu1001a7" with group "7".
QString StandinSeed::serviceRoomId(const User& customer) const
{
    if (singleGroup.isEmpty())
        return QStringLiteral("jzt_0_") + customer.buId;
    return QStringLiteral("jzt_4_%1_%2").arg(group.id).arg(customer.buId);
}

// Compares against each customer's rebuilt id instead of taking the given one apart. Only the form
// now in use matches; with a single group set, a "jzt_0_" id gives null.
const StandinSeed::User* StandinSeed::serviceRoomCustomer(const QString& id) const
{
    for (const User& user : users) {
        if (!user.isCs && serviceRoomId(user) == id)
            return &user;
    }
    return nullptr;
}

QList<const StandinSeed::User*> StandinSeed::agents() const
{
    QList<const User*> out;
    for (const User& user : users) {
        if (user.isCs)
            out << &user;
    }
    return out;
}

// Works on a local seed and assigns it at the very end, so on failure out is untouched and error
// says which file was the trouble.
bool StandinSeed::load(const QString& accountsFile, const QString& singleGroup, StandinSeed* out, QString* error)
{
    StandinSeed seed = fixedData();
    seed.singleGroup = singleGroup;
    if (!singleGroup.isEmpty()) {
        // The suffix keeps member ids of different groups apart: bu1001 becomes bu1001a7 in group
        // "7". A group that isn't a positive number still changes the ids but leaves the built-in
        // group id.
        for (User& user : seed.users)
            user.buId += QLatin1Char('a') + singleGroup;
        // The clients' business group is the community's.
        if (singleGroup.toInt() > 0)
            seed.group.id = singleGroup.toInt();
    }
    addRooms(seed);

    QJsonObject stored;
    QFile file(accountsFile);
    // A missing file is a normal first start. One that exists but can't be opened is an error,
    // because going on would make new passwords and replace the old ones.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(accountsFile);
            return false;
        }
        stored = QJsonDocument::fromJson(file.readAll()).object();
    }

    bool changed = false;
    for (User& user : seed.users) {
        // Keyed by the user's number: the member id changes with the group.
        const QString key = QStringLiteral("bu%1").arg(user.id);
        QJsonObject entry = stored.value(key).toObject();
        // Password and token are checked separately, so a missing token is created without
        // changing a password already in use.
        if (entry.value(QStringLiteral("password")).toString().isEmpty()) {
            entry.insert(QStringLiteral("password"), newPassword());
            changed = true;
        }
        if (entry.value(QStringLiteral("imToken")).toString().isEmpty()) {
            entry.insert(QStringLiteral("imToken"), newToken());
            changed = true;
        }
        user.password = entry.value(QStringLiteral("password")).toString();
        user.imToken = entry.value(QStringLiteral("imToken")).toString();
        // The entry is a copy, so it must be put back for new values to reach the file. Keys that
        // belong to no user are kept as they were.
        stored.insert(key, entry);
    }

    // Set once and kept from then on, so the seeded messages don't move forward in time at each
    // start.
    if (!stored.value(QStringLiteral("seededAt")).isDouble()) {
        stored.insert(QStringLiteral("seededAt"), double(QDateTime::currentMSecsSinceEpoch()));
        changed = true;
    }
    seed.seededAtMs = qint64(stored.value(QStringLiteral("seededAt")).toDouble());

    if (changed) {
        // Writes to a temporary file that replaces the old one only on commit, so a failed write
        // leaves the existing accounts intact. The permissions are set after that, on the file now
        // in place.
        QSaveFile save(accountsFile);
        // The state folder is the owner's only; the file is too.
        if (!save.open(QIODevice::WriteOnly) || save.write(QJsonDocument(stored).toJson()) < 0 || !save.commit()
            || !QFile::setPermissions(accountsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            *error = QStringLiteral("cannot write %1").arg(accountsFile);
            return false;
        }
    }
    *out = seed;
    return true;
}

const StandinSeed::User* StandinSeed::userById(int id) const
{
    for (const User& user : users) {
        if (user.id == id)
            return &user;
    }
    return nullptr;
}

// Compares the id with its group suffix: in group "7", "bu1001" finds nobody and "bu1001a7" does.
const StandinSeed::User* StandinSeed::userByBuId(const QString& buId) const
{
    for (const User& user : users) {
        if (user.buId == buId)
            return &user;
    }
    return nullptr;
}

// Accepts the user name or the phone number. An empty name is ruled out first, so it can't match a
// user with an empty field.
const StandinSeed::User* StandinSeed::userByLogin(const QString& name) const
{
    for (const User& user : users) {
        if (!name.isEmpty() && (user.userName == name || user.phone == name))
            return &user;
    }
    return nullptr;
}

const StandinSeed::Organ* StandinSeed::organById(int id) const
{
    for (const Organ& organ : organs) {
        if (organ.id == id)
            return &organ;
    }
    return nullptr;
}

// Knows only the rooms from addRooms; rooms made later and those derived from users are found by
// the server's findKnownRoom.
const StandinSeed::Room* StandinSeed::roomById(const QString& id) const
{
    for (const Room& room : rooms) {
        if (room.id == id)
            return &room;
    }
    return nullptr;
}
