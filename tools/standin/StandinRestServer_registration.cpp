// Registration, password recovery, the completion of a new organisation and
// the reference lists their forms offer.
#include "StandinRestServer.h"

#include "StandinRestServerUtil.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <algorithm>

using namespace StandinRestServerUtil;

namespace {

// PBKDF2 over SHA-256: what a login of a registered member costs is one
// derivation, a fraction of a second.
constexpr auto kDigestScheme = "pbkdf2-sha256";
// Written into each digest and read back from there, so a change here affects new digests only and
// stored ones still match.
constexpr int kDigestIterations = 100000;
// Must stay a multiple of 4, because the salt is filled in 32-bit words: 16 bytes are 4 words.
constexpr int kDigestSaltBytes = 16;
// digestMatches turns away a key of any other length, so changing this would invalidate every
// digest already stored.
constexpr int kDigestKeyBytes = 32;

// Used both to make a digest and to check one. The password goes in as UTF-8, so both sides derive
// from the same bytes.
QByteArray deriveKey(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, kDigestKeyBytes);
}

// Numbers of members and organisations registered here: these plus a serial.
constexpr int kRegisteredOrganBase = 5000;
// An organisation and its first member share one serial: serial 3 gives organisation 5003 and user
// 50003. replayRegistration subtracts this base to get the serial back, so changing it would upset
// the numbering of existing changes files.
constexpr int kRegisteredUserBase = 50000;

// The registration's changes-file keys.
constexpr auto kRegisteredOrgan = "registeredOrgan";
constexpr auto kRegisteredUser = "registeredUser";
constexpr auto kCompletedOrgan = "completedOrgan";
constexpr auto kPasswordOf = "passwordOf";
// Used in two places: inside a registered user's entry, and beside "passwordOf" in the line a
// password reset writes. Renaming any of these keys makes lines already written unreadable.
constexpr auto kPasswordDigest = "passwordDigest";

} // namespace

namespace StandinRestServerUtil {

// Gives four parts joined by "$": scheme, iterations, salt and key, as in
// "pbkdf2-sha256$100000$salt$key". Base64 has no "$", so digestMatches can split the text again
// without escaping.
QString passwordDigest(const QString& password)
{
    QByteArray salt(kDigestSaltBytes, '\0');
    // A fresh salt from the system's generator, so the same password gives a different digest each
    // time. Digests can therefore only be checked with digestMatches, not compared as text.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kDigestSaltBytes / 4);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kDigestScheme))
        .arg(kDigestIterations)
        .arg(QString::fromLatin1(salt.toBase64()),
            QString::fromLatin1(deriveKey(password, salt, kDigestIterations).toBase64()));
}

// Derives a key from the given password with the salt and iterations found in the digest, and
// compares it with the stored key. A digest that cannot be read counts as no match, not as an
// error.
bool digestMatches(const QString& digest, const QString& password)
{
    const QStringList parts = digest.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(kDigestScheme))
        return false;
    const int iterations = parts.at(1).toInt();
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts.at(3).toLatin1());
    // A count that is no number has become 0 and fails here. The length test also guards the loop
    // below, which indexes both keys up to key.size().
    if (iterations <= 0 || salt.isEmpty() || key.size() != kDigestKeyBytes)
        return false;
    const QByteArray given = deriveKey(password, salt, iterations);
    // Every byte compared, wherever the first difference lies.
    char difference = 0;
    for (int i = 0; i < key.size(); ++i)
        difference |= char(key.at(i) ^ given.at(i));
    return difference == 0;
}

// Counterpart of organFromEntry; a field added to one must be added to the other, or it is lost at
// the next start.
QJsonObject organEntry(const StandinSeed::Organ& organ)
{
    return QJsonObject { { QStringLiteral("id"), organ.id }, { QStringLiteral("name"), organ.name },
        { QStringLiteral("abbr"), organ.abbr }, { QStringLiteral("telephone"), organ.telephone },
        { QStringLiteral("address"), organ.address } };
}

// A missing key reads as 0 or an empty string, so checking whether an entry is usable is left to
// the caller.
StandinSeed::Organ organFromEntry(const QJsonObject& entry)
{
    StandinSeed::Organ organ;
    organ.id = entry.value(QStringLiteral("id")).toInt();
    organ.name = entry.value(QStringLiteral("name")).toString();
    organ.abbr = entry.value(QStringLiteral("abbr")).toString();
    organ.telephone = entry.value(QStringLiteral("telephone")).toString();
    organ.address = entry.value(QStringLiteral("address")).toString();
    return organ;
}

// The digest is passed separately because it is kept in m_passwordDigests under the buId and not
// in the user. isCs is not written, so a user read back keeps that field's default.
QJsonObject userEntry(const StandinSeed::User& user, const QString& passwordDigest)
{
    return QJsonObject { { QStringLiteral("id"), user.id }, { QStringLiteral("buId"), user.buId },
        { QStringLiteral("userName"), user.userName }, { QStringLiteral("phone"), user.phone },
        { QStringLiteral("nickName"), user.nickName }, { QStringLiteral("staffName"), user.staffName },
        { QStringLiteral("organId"), user.organId }, { QStringLiteral("isMain"), user.isMain },
        { QStringLiteral("imToken"), user.imToken }, { QLatin1String(kPasswordDigest), passwordDigest } };
}

// Leaves out the digest, which replayRegistration reads from the same entry itself.
StandinSeed::User userFromEntry(const QJsonObject& entry)
{
    StandinSeed::User user;
    user.id = entry.value(QStringLiteral("id")).toInt();
    user.buId = entry.value(QStringLiteral("buId")).toString();
    user.userName = entry.value(QStringLiteral("userName")).toString();
    user.phone = entry.value(QStringLiteral("phone")).toString();
    user.nickName = entry.value(QStringLiteral("nickName")).toString();
    user.staffName = entry.value(QStringLiteral("staffName")).toString();
    user.organId = entry.value(QStringLiteral("organId")).toInt();
    user.isMain = entry.value(QStringLiteral("isMain")).toBool();
    user.imToken = entry.value(QStringLiteral("imToken")).toString();
    return user;
}

} // namespace StandinRestServerUtil

// Applies one line of the changes file, which is either a registration, a completed organisation
// or a new password. Lines must be replayed in the order they were written, since the last two
// kinds only touch members and organisations already added by an earlier one.
void StandinRestServer::replayRegistration(const QJsonObject& change)
{
    QMutexLocker locker(&m_accountsMutex);
    const QJsonObject registeredUser = change.value(QLatin1String(kRegisteredUser)).toObject();
    if (!registeredUser.isEmpty()) {
        const StandinSeed::User user = userFromEntry(registeredUser);
        const QString digest = registeredUser.value(QLatin1String(kPasswordDigest)).toString();
        // Compared by buId and phone, so a registration that appears twice is taken once.
        const bool known = std::any_of(m_newUsers.cbegin(), m_newUsers.cend(),
            [&](const StandinSeed::User& other) { return other.buId == user.buId || other.phone == user.phone; });
        // Drops the whole line, organisation included, when the entry is incomplete or clashes
        // with a member already known or with the seed. Nothing has been changed up to here.
        if (user.id <= 0 || user.buId.isEmpty() || user.phone.isEmpty() || digest.isEmpty() || known
            || m_seed.userById(user.id) || m_seed.userByLogin(user.phone))
            return;
        m_newOrgans.push_back(organFromEntry(change.value(QLatin1String(kRegisteredOrgan)).toObject()));
        m_newUsers.push_back(user);
        m_passwordDigests.insert(user.buId, digest);
        // User 50007 gives serial 7, so the next registration takes 8. The maximum keeps a lower
        // id on a later line from turning the counter back.
        m_lastSerial = std::max(m_lastSerial, user.id - kRegisteredUserBase);
        return;
    }
    const QJsonObject completed = change.value(QLatin1String(kCompletedOrgan)).toObject();
    const int completedId = completed.value(QStringLiteral("id")).toInt();
    for (StandinSeed::Organ& organ : m_newOrgans) {
        // A line without a completed organisation gives id 0, which must not be taken for a match.
        if (completedId != 0 && organ.id == completedId)
            organ = organFromEntry(completed);
    }
    const QString passwordOf = change.value(QLatin1String(kPasswordOf)).toString();
    const QString digest = change.value(QLatin1String(kPasswordDigest)).toString();
    // Only a member who already has a digest gets a new one; a line for an unknown buId is
    // ignored.
    if (!passwordOf.isEmpty() && !digest.isEmpty() && m_passwordDigests.contains(passwordOf))
        m_passwordDigests.insert(passwordOf, digest);
}

QVariant StandinRestServer::sendRegisterSmsCode(const Call& call)
{
    const QString phone = call.param.value(QStringLiteral("bindPhone")).toString();
    if (!isMobile(phone))
        throw Refusal { QStringLiteral("500"), QStringLiteral("请输入正确的手机号") };
    // Tested before a code is made, so a number already in use gets none. registerAccount tests
    // again, because the number may be taken in the meantime.
    if (userByLogin(phone))
        throw Refusal { QStringLiteral("500"), QStringLiteral("该手机号已注册") };
    return newSmsCode(phone, call.address);
}

// Works in stages: check the form and the code, reserve the ids, create the chat account, write
// the changes file, and only then add the member in memory. A failure at any stage throws before
// the next, so the member exists here only once everything before has succeeded.
QVariant StandinRestServer::registerAccount(const Call& call)
{
    const QVariantMap& p = call.param;
    const QString phone = p.value(QStringLiteral("bindPhone")).toString();
    const QString organName = p.value(QStringLiteral("organName")).toString().trimmed();
    const QString staffName = p.value(QStringLiteral("staffName")).toString().trimmed();
    const QString password = p.value(QStringLiteral("passWord")).toString();
    if (!isMobile(phone))
        throw Refusal { QStringLiteral("500"), QStringLiteral("请输入正确的手机号") };
    // Names are trimmed beforehand, so blanks alone count as missing. The password is not trimmed
    // and must have 6 to 20 characters.
    if (organName.isEmpty() || staffName.isEmpty() || password.size() < 6 || password.size() > 20)
        throw Refusal { QStringLiteral("500"), QStringLiteral("注册信息不完整") };
    if (userByLogin(phone))
        throw Refusal { QStringLiteral("500"), QStringLiteral("该手机号已注册") };
    // The last of the checks, so a mistake in the form is reported without the code being looked
    // at.
    checkSmsCode(phone, p.value(QStringLiteral("verId")).toString(), p.value(QStringLiteral("vcode")).toString());

    StandinSeed::User user;
    StandinSeed::Organ organ;
    {
        // Taken for good here: registrations that overlap the slow chat
        // account below must never share an id (and so a chat account).
        QMutexLocker locker(&m_accountsMutex);
        // A registration that fails later does not give its serial back; the gap is harmless,
        // reuse would not be.
        const int serial = ++m_lastSerial;
        organ.id = kRegisteredOrganBase + serial;
        user.id = kRegisteredUserBase + serial;
    }
    organ.name = organName;
    organ.abbr = p.value(QStringLiteral("organAbbr")).toString();
    organ.telephone = phone;
    organ.address = p.value(QStringLiteral("address")).toString();
    user.buId = QStringLiteral("bu%1").arg(user.id);
    // With a single group the buId names it too: user 50001 in group 77 becomes "bu50001a77".
    if (!m_seed.singleGroup.isEmpty())
        user.buId += QLatin1Char('a') + m_seed.singleGroup;
    user.userName = phone;
    user.phone = phone;
    user.nickName = staffName;
    user.staffName = staffName;
    user.organId = organ.id;
    user.isMain = true;
    user.imToken = newToken();
    // Derived outside the lock, since the many iterations would otherwise hold up everyone waiting
    // for m_accountsMutex.
    const QString digest = passwordDigest(password);
    // The chat password contains the user's imToken, which is why the token is written to the
    // changes file with the user: a new one after a restart would no longer fit the chat account.
    const QString imPasswordText
        = QStringLiteral("_2|%1####PC####%2").arg(m_peers.imDomain.toUpper(), user.imToken);
    // The callback is optional; without one, registration goes on with no chat account made. It
    // runs without the lock because it may be slow.
    if (m_peers.registerImUser && !m_peers.registerImUser(user.buId, imPasswordText))
        throw Refusal { QStringLiteral("500"), QStringLiteral("注册失败，请稍后再试") };
    const StandinSeed::User* stored = nullptr;
    {
        // The lock was released during the slow steps, so the phone number has to be tested again
        // before the member is added.
        QMutexLocker locker(&m_accountsMutex);
        // Two registrations of one number at once: the first one stands.
        for (const StandinSeed::User& other : m_newUsers)
            if (other.phone == phone)
                throw Refusal { QStringLiteral("500"), QStringLiteral("该手机号已注册") };
        // Kept before it counts: a member the next start would not know
        // must not log in now.
        if (!appendJsonLine(m_peers.changesFile,
                QJsonObject { { QLatin1String(kRegisteredOrgan), organEntry(organ) },
                    { QLatin1String(kRegisteredUser), userEntry(user, digest) } }))
            throw Refusal { QStringLiteral("500"), QStringLiteral("注册失败，请稍后再试") };
        // Organisation, user and digest are added under the same lock, so no other holder of it
        // sees one without the others.
        m_newOrgans.push_back(organ);
        m_newUsers.push_back(user);
        m_passwordDigests.insert(user.buId, digest);
        // Used after the lock is released, so m_newUsers has to be a container that leaves
        // existing elements in place when another is appended.
        stored = &m_newUsers.back();
    }
    m_smsCodes.vouch(phone, call.address);
    m_log(QStringLiteral("registered: %1 (%2)").arg(phone, organName));
    return loginBody(*stored);
}

QVariant StandinRestServer::resetPassword(const Call& call)
{
    const QString phone = call.param.value(QStringLiteral("bindPhone")).toString();
    const QString password = call.param.value(QStringLiteral("passWord")).toString();
    const StandinSeed::User* user = userByLogin(phone);
    // The user is looked up by login, which need not be the phone; comparing the number makes sure
    // the code goes with the one bound to this account.
    if (!user || user->phone != phone)
        throw Refusal { QStringLiteral("500"), QStringLiteral("该手机号未注册") };
    if (password.size() < 6 || password.size() > 20)
        throw Refusal { QStringLiteral("500"), QStringLiteral("密码长度为6～20位") };
    checkSmsCode(phone, call.param.value(QStringLiteral("verId")).toString(),
        call.param.value(QStringLiteral("vcode")).toString());
    {
        // Derived before the lock is taken, as in registerAccount; swapping these two lines would
        // block other account calls for the whole derivation.
        const QString digest = passwordDigest(password);
        QMutexLocker locker(&m_accountsMutex);
        // A registered member's password is kept with the member; a seeded
        // user's stays the printed one after a restart.
        if (!m_seed.userById(user->id)
            && !appendJsonLine(m_peers.changesFile,
                QJsonObject { { QLatin1String(kPasswordOf), user->buId }, { QLatin1String(kPasswordDigest), digest } }))
            throw Refusal { QStringLiteral("500"), QStringLiteral("重置失败，请稍后再试") };
        m_passwordDigests.insert(user->buId, digest);
    }
    m_smsCodes.vouch(phone, call.address);
    m_log(QStringLiteral("password reset: %1").arg(phone));
    return QVariant();
}

QVariant StandinRestServer::completeOrgan(const Call& call)
{
    // Only the caller's own organisation.
    if (call.param.value(QStringLiteral("organId"), call.user->organId).toInt() != call.user->organId)
        throw Refusal { QStringLiteral("403"), QStringLiteral("无权修改其他企业的信息") };
    const QString name = call.param.value(QStringLiteral("organName")).toString().trimmed();
    {
        QMutexLocker locker(&m_accountsMutex);
        // Only organisations registered here can change. For a member of a seeded one the loop
        // finds nothing, and the login answer is returned all the same.
        for (StandinSeed::Organ& organ : m_newOrgans) {
            if (organ.id != call.user->organId)
                continue;
            // The changes are made on a copy, which replaces the original only after it has been
            // written, so a failed write leaves the organisation as it was.
            StandinSeed::Organ completed = organ;
            // An empty or missing field keeps its present value, here and below, so a client may
            // send only what changes.
            if (!name.isEmpty())
                completed.name = name;
            const QString abbr = call.param.value(QStringLiteral("organAbbr")).toString().trimmed();
            if (!abbr.isEmpty())
                completed.abbr = abbr;
            const QString address = call.param.value(QStringLiteral("address")).toString();
            if (!address.isEmpty())
                completed.address = address;
            if (!appendJsonLine(
                    m_peers.changesFile, QJsonObject { { QLatin1String(kCompletedOrgan), organEntry(completed) } }))
                throw Refusal { QStringLiteral("500"), QStringLiteral("保存失败，请稍后再试") };
            organ = completed;
        }
    }
    m_log(QStringLiteral("organisation completed: %1").arg(call.user->organId));
    return loginBody(*call.user);
}

// The one industry offered has id 1, the value companyTypes gives as "indId"; the two must stay in
// step.
QVariant StandinRestServer::industries(const Call&)
{
    return QVariantMap { { QStringLiteral("list"),
        QVariantList { QVariantMap { { QStringLiteral("id"), 1 }, { QStringLiteral("indName"), QStringLiteral("汽配行业") },
            { QStringLiteral("indCode"), QStringLiteral("QPHY") } } } } };
}

// A fixed two-level list: each company type carries its roles in "classifyRolesList".
QVariant StandinRestServer::companyTypes(const Call&)
{
    auto role = [](int id, const QString& name, const QString& explain) {
        return QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("crName"), name },
            { QStringLiteral("explain"), explain } };
    };
    auto type = [](int id, const QString& name, const QVariantList& roles) {
        return QVariantMap { { QStringLiteral("id"), id }, { QStringLiteral("className"), name },
            { QStringLiteral("indId"), 1 }, { QStringLiteral("classifyRolesList"), roles } };
    };
    return QVariantMap { { QStringLiteral("list"),
        QVariantList { type(11, QStringLiteral("汽车修理厂"),
                           { role(111, QStringLiteral("快修店"), QStringLiteral("以保养、快修为主的门店")),
                               role(112, QStringLiteral("综合维修厂"), QString()) }),
            type(6, QStringLiteral("配件批发商"), { role(121, QStringLiteral("全车件经销商"), QString()) }),
            type(5, QStringLiteral("配件零售商"),
                { role(131, QStringLiteral("全车件经销商"), QString()),
                    role(132, QStringLiteral("横向件经销商"), QString()) }) } } };
}

// The same for every caller: an empty code and zeros.
QVariant StandinRestServer::inviteInfo(const Call&)
{
    return QVariantMap { { QStringLiteral("inviteCode"), QString() }, { QStringLiteral("inviteType"), 0 },
        { QStringLiteral("indId"), 0 } };
}

QVariant StandinRestServer::offlineOrgan(const Call&)
{
    // No organisation is known here before it registers.
    return QVariantMap { { QStringLiteral("organ"), QVariantMap { { QStringLiteral("id"), 0 } } } };
}

// A form walks down the levels by asking with the id it last chose: grade 2 with parent 0 gives
// the provinces, grade 3 with parent 32 gives 3205 and 3201, and grade 4 with parent 3205 gives
// 320506.
QVariant StandinRestServer::areas(const Call& call)
{
    const int grade = call.param.value(QStringLiteral("grade")).toInt();
    const int parent = call.param.value(QStringLiteral("parentID")).toInt();
    struct Area
    {
        int grade;
        int parent;
        int id;
        const char* name;
    };
    static const Area all[] = {
        { 2, 0, 31, "上海市" }, { 2, 0, 32, "江苏省" }, { 2, 0, 44, "广东省" },
        { 3, 31, 3101, "上海市" },
        { 3, 32, 3205, "苏州市" }, { 3, 32, 3201, "南京市" },
        { 3, 44, 4401, "广州市" }, { 3, 44, 4403, "深圳市" },
        { 4, 3101, 310114, "嘉定区" }, { 4, 3101, 310115, "浦东新区" },
        { 4, 3205, 320506, "吴中区" }, { 4, 3201, 320102, "玄武区" },
        { 4, 4401, 440106, "天河区" }, { 4, 4403, 440305, "南山区" },
    };
    QVariantList list;
    for (const Area& area : all)
        if (area.grade == grade && area.parent == parent)
            list << QVariantMap { { QStringLiteral("id"), area.id }, { QStringLiteral("name"), QString::fromUtf8(area.name) },
                { QStringLiteral("grade"), area.grade }, { QStringLiteral("parentID"), area.parent } };
    return QVariantMap { { QStringLiteral("areaList"), list } };
}

QVariant StandinRestServer::locationCities(const Call& call)
{
    const int city = call.param.value(QStringLiteral("cityID")).toInt();
    QVariantList list;
    // Only city 3101 has an entry, an id taken from the table in areas(); any other city gets an
    // empty list.
    if (city == 3101)
        list << QVariantMap { { QStringLiteral("id"), 7001 }, { QStringLiteral("autoName"), QStringLiteral("嘉定汽配城") },
            { QStringLiteral("cityID"), city } };
    return QVariantMap { { QStringLiteral("partList"), list } };
}

// The ids 5, 6 and 7 are those carSeries knows, so a maker added here has no series until it is
// added there too.
QVariant StandinRestServer::makers(const Call&)
{
    auto maker = [](int id, int brand, const QString& name, const QString& pyf) {
        return QVariantMap { { QStringLiteral("makeID"), id }, { QStringLiteral("brandID"), brand },
            { QStringLiteral("name"), name }, { QStringLiteral("pyf"), pyf }, { QStringLiteral("status"), 1 } };
    };
    return QVariantMap { { QStringLiteral("makesList"),
        QVariantList { maker(5, 50, QStringLiteral("丰田"), QStringLiteral("F")),
            maker(6, 60, QStringLiteral("奥迪"), QStringLiteral("A")),
            maker(7, 70, QStringLiteral("本田"), QStringLiteral("B")) } } };
}

QVariant StandinRestServer::carSeries(const Call& call)
{
    const int make = call.param.value(QStringLiteral("makeID")).toInt();
    QVariantList list;
    // An unknown maker, or 0 from a missing parameter, gets no names and so an empty list.
    const QStringList names = make == 5 ? QStringList { QStringLiteral("卡罗拉"), QStringLiteral("凯美瑞") }
        : make == 6                    ? QStringList { QStringLiteral("A4L"), QStringLiteral("Q5") }
        : make == 7                    ? QStringList { QStringLiteral("雅阁") }
                                       : QStringList();
    for (int i = 0; i < names.size(); ++i)
        list << QVariantMap { { QStringLiteral("seriesid"), make * 100 + i + 1 }, { QStringLiteral("name"), names.at(i) },
            { QStringLiteral("makeID"), make } };
    return QVariantMap { { QStringLiteral("seriesList"), list } };
}
