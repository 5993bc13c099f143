// Document groups of the organisation and the chat files collected into
// them or left ungrouped.
#include "StandinRestServer.h"

#include "MsgCollectProjects.h"
#include "StandinRestServerUtil.h"

#include <algorithm>

using namespace StandinRestServerUtil;

// The caller's organisation's document groups, newest first, a page of them
// when "@HEADER" asks for one.
QVariant StandinRestServer::collectProjects(const Call& call)
{
    const QString key = call.param.value(QStringLiteral("queryKey")).toString();
    MsgCollectProjects body;
    {
        // Held only while matching groups are copied into the body; counting and paging then work
        // on that copy.
        QMutexLocker locker(&m_collectMutex);
        // New groups are appended, so walking backwards gives newest first without sorting.
        for (auto it = m_collectProjects.crbegin(); it != m_collectProjects.crend(); ++it) {
            if (it->organID == call.user->organId && matches(key, { it->remarks, it->projectNo }))
                body.projects << *it;
        }
    }
    // Taken before the page is cut out, so the caller learns the number of all matches and not
    // just of those on the page.
    call.total = body.projects.size();
    const QVariantMap paging = call.param.value(QStringLiteral("@HEADER")).toMap();
    const int size = paging.value(QStringLiteral("pagesize")).toInt();
    // Without "@HEADER" the map is empty and the size reads as 0, which leaves the whole list in
    // the answer.
    if (size > 0) {
        const int page = std::max(1, paging.value(QStringLiteral("pageno")).toInt());
        // Pages count from 1: page 2 of size 10 skips 10 groups and gives the 11th to the 20th. A
        // page past the end is empty.
        body.projects = body.projects.mid((page - 1) * size, size);
    }
    return body.toMap();
}

QVariant StandinRestServer::addCollectProject(const Call& call)
{
    const QString remarks = call.param.value(QStringLiteral("remarks")).toString();
    // Trimming serves this test alone; the name is stored with its spaces as given.
    if (remarks.trimmed().isEmpty())
        throw Refusal { QStringLiteral("500"), QStringLiteral("文件分组名称不能为空") };
    MsgCollectProject project;
    project.organID = call.user->organId;
    project.remarks = remarks;
    project.createUID = call.user->id;
    project.createTime = project.updateTime = secondsNow();
    {
        // Reading the size and appending must happen under one lock, or two calls at once could
        // take the same id.
        QMutexLocker locker(&m_collectMutex);
        // The id is the position in the list counted from 1, which stays unique only as long as
        // groups are never removed.
        project.id = m_collectProjects.size() + 1;
        // Padded with zeros to six digits: id 7 becomes "WJ000007". A longer number is not cut.
        project.projectNo = QStringLiteral("WJ%1").arg(project.id, 6, 10, QLatin1Char('0'));
        m_collectProjects << project;
    }
    return QVariantMap { { QStringLiteral("projectID"), project.id } };
}

// Type 2 into one of the organisation's groups, any other type ungrouped.
QVariant StandinRestServer::addCollectFile(const Call& call)
{
    constexpr int kIntoProject = 2;
    ProjectFile file;
    file.loadMap(call.param.value(QStringLiteral("projectFile")).toMap());
    // Either a text or a file address is enough.
    if (file.text.isEmpty() && file.fileUrl.isEmpty())
        throw Refusal { QStringLiteral("500"), QStringLiteral("收藏内容为空") };
    // 0 stands for ungrouped, and collectedFiles asks for exactly that value. Type 2 without a
    // usable "projectID" also ends up as 0 and skips the group check below.
    const int projectId = call.param.value(QStringLiteral("type")).toInt() == kIntoProject
        ? call.param.value(QStringLiteral("projectID")).toInt()
        : 0;
    // Held from the group check to the end of the method, so the id taken from the size and the
    // append belong together.
    QMutexLocker locker(&m_collectMutex);
    if (projectId != 0
        && std::none_of(m_collectProjects.cbegin(), m_collectProjects.cend(), [&](const MsgCollectProject& project) {
               // The organisation is compared as well as the id, so a group of another
               // organisation is answered as if it did not exist.
               return project.id == projectId && project.organID == call.user->organId;
           }))
        throw Refusal { QStringLiteral("500"), QStringLiteral("文件分组不存在") };
    // These fields are set after loadMap, so that whatever the client sent for id, group, owner or
    // times is overwritten.
    file.id = m_collectFiles.size() + 1;
    file.projectID = projectId;
    file.createUID = call.user->id;
    file.createOID = call.user->organId;
    file.createTime = file.updateTime = secondsNow();
    m_collectFiles << file;
    // The lock is still held here, so the log callback must not come back into code that takes
    // m_collectMutex.
    m_log(QStringLiteral("collected: %1 into group %2")
              .arg(file.fileName.isEmpty() ? QStringLiteral("text") : file.fileName)
              .arg(projectId));
    return QVariant();
}

// The caller's organisation's collections as the document management page
// shows them, newest first: "activename" 2 the groups, each with its files,
// 3 the ungrouped files; a page of "pagesize" (10 when not given).
QVariant StandinRestServer::collectedFiles(const Call& call)
{
    constexpr int kGroupsTab = 2;
    constexpr int kUngroupedTab = 3;
    const int tab = call.param.value(QStringLiteral("activename")).toInt();
    if (tab != kGroupsTab && tab != kUngroupedTab)
        throw Refusal { QStringLiteral("500"), QStringLiteral("没有这一页") };
    // Kept within 1 to 100: a request for 1000 gets 100, and 0 or text that is no number gets 1.
    // The 10 applies only when the key is absent.
    const int size = std::clamp(call.param.value(QStringLiteral("pagesize"), 10).toInt(), 1, 100);
    const int page = std::max(1, call.param.value(QStringLiteral("pageno")).toInt());
    // Reads m_collectFiles without locking, so it may be called only after the lock below is
    // taken, as both uses are.
    const auto filesOf = [&](int projectId) {
        QVariantList files;
        for (auto it = m_collectFiles.crbegin(); it != m_collectFiles.crend(); ++it) {
            if (it->createOID == call.user->organId && it->projectID == projectId)
                files << it->toMap();
        }
        return files;
    };
    QMutexLocker locker(&m_collectMutex);
    QVariantList rows;
    if (tab == kGroupsTab) {
        for (auto it = m_collectProjects.crbegin(); it != m_collectProjects.crend(); ++it) {
            if (it->organID != call.user->organId)
                continue;
            QVariantMap group = it->toMap();
            // Each group carries all of its files; paging applies to the groups alone.
            group.insert(QStringLiteral("files"), filesOf(it->id));
            rows << group;
        }
    } else {
        rows = filesOf(0);
    }
    // Counts the rows of the chosen tab before paging: groups on the first, single files on the
    // second.
    call.total = rows.size();
    return QVariantMap { { QStringLiteral("rows"), rows.mid((page - 1) * size, size) } };
}
