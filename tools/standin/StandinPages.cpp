/*
 * Builds HTML pages through which a web page and its host program exchange commands. A path is
 * looked up in a constant table; the matching row supplies the title, note, command buttons and
 * sometimes a form, and one template wraps them with a shared script. In the browser that script
 * passes command texts to window.cpp.JS_COMMUNICATION, takes the host's calls on window.jsBundle
 * and logs both. An unknown path gives an empty result, for which there is a separate not-found
 * page.
 */
#include "StandinPages.h"

#include <QList>

namespace {

struct Button
{
    const char* label;
    // NEWS_TIME is the exception: the script swaps it for an updateNewsTime command at the click,
    // because the time in it has to be the current second.
    const char* command; // JSON text of the page command
};

// Rows are filled by position, so the order of the members matters. A row that stops before form
// gets Nothing.
struct Route
{
    // Compared exactly once trailing slashes are cut from the request, so apart from the root no
    // path here may end in one.
    const char* path;
    const char* title;
    const char* note;
    QList<Button> buttons;
    // Sent once the page has loaded, after "removeloading".
    const char* onLoad;
    // What the page offers beyond its buttons.
    enum Form { Nothing, Picker, NickEditor, NewsList } form = Nothing;
};

const QList<Route>& routes()
{
    // Built on the first call and constant from then on, so references to its rows stay valid
    // while the program runs.
    static const QList<Route> table {
        { "/", "工具集", "业务工具：左侧菜单打开的标签显示在下方。",
            {
                { "截图", R"({"type":"ScreenShotStart","params":{"isHide":false}})" },
                { "隐藏窗口截图", R"({"type":"ScreenShotStart","params":{"isHide":true}})" },
                { "我的积分", R"({"type":"myintegral","params":{}})" },
                { "更新客服", R"({"type":"updateAgent","params":{}})" },
                { "收起", R"({"type":"closewindow","params":{}})" },
            },
            nullptr },
        { "/mine/view/companymessage", "企业", "企业资料、会员与支付。",
            {
                { "更新企业资料", R"({"type":"updateOrganInfo","params":{}})" },
                { "支付成功", R"({"type":"pay_success","params":{}})" },
                { "加载完成", R"({"type":"mineLoadingSuccess","params":{}})" },
                { "退出登录", R"({"type":"logout","params":{}})" },
                { "完善企业信息", R"({"type":"perfectOrganInfo","params":{}})" },
            },
            nullptr, Route::NickEditor },
        { "/news/view/index", "资讯", "行业资讯。",
            {
                { "已读到最新", "NEWS_TIME" },
                { "请求群成员", R"({"type":"newsGroup","params":{}})" },
            },
            nullptr, Route::NewsList },
        { "/tools/common/index", "广告", "本社区暂无广告。", {}, R"({"type":"ads","params":{"amount":0}})" },
        { "/tools/dialog/selectuser", "选择成员", "选择聊天成员。",
            {
                { "确定（未选）", R"({"type":"onGetSelectedUsers","params":{"users":[]}})" },
                { "关闭", R"({"type":"closewindow","params":{}})" },
            },
            nullptr, Route::Picker },
        { "/account/view/orderdetail", "订单", "订单详情。",
            {
                { "打开订单", R"({"type":"openOrderDialog","params":{"type":"1","orderuniqsn":"SN0001"}})" },
                { "关闭", R"({"type":"closewindow","params":{}})" },
            },
            nullptr },
    };
    return table;
}

// Turns text into a single-quoted JavaScript literal for the script block. A backslash or quote
// would alter or end the literal, and angle brackets could form a closing script tag, which the
// HTML parser honours even within a string. Line breaks pass through unchanged, so the text has to
// be a single line.
QString jsString(const QString& text)
{
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        // Four hex digits, zero-filled, as the escape demands: '<' is 0x3c and becomes a
        // backslash, u and 003c, which the script reads back as '<'.
        if (c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('\'');
}

// The people to pick, with the topic field the address asks for
// (isShowTitle, defaultTitle).
QString pickerHtml(const QList<QPair<QString, QString>>& people)
{
    // The script goes by these ids: finding picker makes it attach the handlers, and it hides
    // topicRow unless isShowTitle is 1.
    QString html = QStringLiteral("<div id=\"picker\"><p id=\"topicRow\">主题：<input id=\"topic\" maxlength=\"60\"></p>"
                                  "<div id=\"people\">");
    for (const auto& person : people) {
        // The value comes back as buId in onGetSelectedUsers, so the pair has to be id first, then
        // the name shown. Filling both in one arg call keeps a %2 inside an id from being taken as
        // the name's place.
        html += QStringLiteral("<label><input type=\"checkbox\" value=\"%1\">%2</label> ")
                    .arg(person.first.toHtmlEscaped(), person.second.toHtmlEscaped());
    }
    return html + QStringLiteral("</div><button id=\"pick\">确定</button></div>");
}

// The community's news, in the news list service's order.
QString newsHtml(const QStringList& titles)
{
    QString html = QStringLiteral("<ul id=\"news\">");
    for (const QString& title : titles)
        html += QStringLiteral("<li>%1</li>").arg(title.toHtmlEscaped());
    return html + QStringLiteral("</ul>");
}

// Title and note are escaped here, but buttons and onLoad go in as they are: the caller hands over
// finished HTML and a JavaScript expression, either a quoted literal or the word null.
QByteArray render(const QString& title, const QString& note, const QString& buttons, const QString& onLoad)
{
    // One arg call fills all four places, so percent signs in the inserted texts survive, but a
    // percent sign before a digit in the template would count as a place. The script stands after
    // the markup because it looks elements up as it runs. Any name called on jsBundle is logged,
    // with arguments cut to 200 characters, and then handled if own has it. Paging rounds up: 23
    // rows at 10 a page make 3 pages, and no rows still make 1.
    const QString html = QStringLiteral(R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%1</title>
<style>
body{font:14px sans-serif;margin:16px;color:#222;background:#fff}
h2{color:#20a0ff;margin:0 0 8px}
button{margin:4px;padding:4px 10px;border:1px solid #d3dce6;background:#fff;cursor:pointer}
button:hover{background:#c8e5fb}
textarea{width:100%;height:48px}
#tab{margin:8px 0;padding:6px;background:#f4f8fb;min-height:20px}
#log{font:12px monospace;white-space:pre-wrap;color:#555;max-height:260px;overflow:auto}
</style></head><body>
<h2>%1</h2><p>%2</p>
<div id="buttons">%3</div>
<div id="tab"></div>
<p>命令：<textarea id="free">{"type":"writeLog","params":{"log":"hello"}}</textarea>
<button id="sendFree">发送</button></p>
<div id="log"></div>
<script>
function send(text){ if (window.cpp) window.cpp.JS_COMMUNICATION(text); log('→ ' + text); }
function log(line){ var d = document.getElementById('log'); d.textContent = line + '\n' + d.textContent; }
function command(text){
  if (text === 'NEWS_TIME')
    text = JSON.stringify({type:'updateNewsTime',params:{updateTime:Math.floor(Date.now()/1000)}});
  send(text);
}
var own = {
  openTab: function(s){ document.getElementById('tab').textContent = '标签：' + s; },
  gotoMineRoute: function(route){
    if (route && typeof route === 'object' && route.name === 'mine_wordmanage')
      wordManage(Number(route.params && route.params.activename) === 3 ? 3 : 2, 1);
  },
  reload: function(){ location.reload(); },
  newsReload: function(){ location.reload(); }
};
window.jsBundle = new Proxy(own, { get: function(target, name){
  return function(){
    var args = Array.prototype.slice.call(arguments).map(function(a){
      return (a && typeof a === 'object' ? JSON.stringify(a) : String(a)).slice(0, 200);
    });
    log('← ' + String(name) + '(' + args.join(', ') + ')');
    if (target[name]) return target[name].apply(null, arguments);
  };
}});
document.getElementById('buttons').addEventListener('click', function(e){
  if (e.target.dataset && e.target.dataset.command) command(e.target.dataset.command);
});
var picker = document.getElementById('picker');
if (picker) {
  var query = new URLSearchParams(location.search);
  if (query.get('isShowTitle') === '1')
    document.getElementById('topic').value = query.get('defaultTitle') || '';
  else
    document.getElementById('topicRow').style.display = 'none';
  document.getElementById('pick').addEventListener('click', function(){
    var users = [];
    document.querySelectorAll('#people input:checked').forEach(function(box){ users.push({buId: box.value}); });
    send(JSON.stringify({type:'onGetSelectedUsers',
      params:{users: users, title: document.getElementById('topic').value}}));
  });
}
// The nickname goes to the user-info service first, as the page's user
// (the address names the login, read as the page starts: the client takes
// the token out of the address once the page is loaded); the client hears
// of it once it is saved.
var nickSave = document.getElementById('nickSave');
var startQuery = new URLSearchParams(location.search);
if (nickSave) {
  nickSave.addEventListener('click', function(){
    var name = document.getElementById('nick').value.trim();
    if (!name) return;
    var query = startQuery;
    fetch('/tks2/oum106', {method: 'POST', headers: {'Content-Type': 'application/json'},
      body: JSON.stringify({accessToken: query.get('accessToken') || '', reqSeq: String(Date.now()), channel: 'PC',
        organId: query.get('organId') || '', userId: query.get('userId') || '', param: {nickName: name}})})
      .then(function(r){ return r.json(); })
      .then(function(reply){
        if (reply.retCode === '200') send(JSON.stringify({type: 'updateUserInfo', params: {nickName: name}}));
        else log('✗ ' + (reply.retMsg || reply.retCode));
      })
      .catch(function(e){ log('✗ ' + e); });
  });
}
// Document management: the organisation's file groups with their files
// (tab 2) or its ungrouped files (tab 3), a page at a time, as the collect
// services stored them.
var wordPageSize = 10;
function el(tag, text){ var e = document.createElement(tag); if (text !== undefined) e.textContent = text; return e; }
function fileLine(file){
  var name = file.fileName || file.text || '';
  return file.fileSize > 0 ? name + '（' + Math.max(1, Math.round(file.fileSize / 1024)) + ' KB）' : name;
}
function wordManage(tab, page){
  var box = document.getElementById('wordmanage');
  if (!box) {
    box = el('div');
    box.id = 'wordmanage';
    document.getElementById('tab').after(box);
  }
  fetch('/tks2/standinwordmanage', {method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({accessToken: startQuery.get('accessToken') || '', reqSeq: String(Date.now()), channel: 'PC',
      param: {activename: tab, pageno: page, pagesize: wordPageSize}})})
    .then(function(r){ return r.json(); })
    .then(function(reply){
      box.textContent = '';
      box.appendChild(el('h3', '文档管理'));
      [[2, '文件分组'], [3, '未分组文件']].forEach(function(t){
        var b = el('button', t[1] + (t[0] === tab ? ' ✓' : ''));
        b.addEventListener('click', function(){ wordManage(t[0], 1); });
        box.appendChild(b);
      });
      if (reply.retCode !== '200') { box.appendChild(el('p', '✗ ' + (reply.retMsg || reply.retCode))); return; }
      var rows = (reply.result && reply.result.rows) || [];
      var list = el('ul');
      list.id = 'wordlist';
      rows.forEach(function(row){
        if (tab === 3) { list.appendChild(el('li', fileLine(row))); return; }
        var files = row.files || [];
        var item = el('li', row.projectNo + ' ' + row.remarks + '（' + files.length + ' 个文件）');
        var inner = el('ul');
        files.forEach(function(file){ inner.appendChild(el('li', fileLine(file))); });
        item.appendChild(inner);
        list.appendChild(item);
      });
      if (!rows.length) list.appendChild(el('li', tab === 3 ? '没有未分组文件' : '没有文件分组'));
      box.appendChild(list);
      var pages = Math.max(1, Math.ceil((reply.total || 0) / wordPageSize));
      var pager = el('p', '第 ' + page + ' / ' + pages + ' 页 ');
      [['上一页', page - 1], ['下一页', page + 1]].forEach(function(p){
        var b = el('button', p[0]);
        b.disabled = p[1] < 1 || p[1] > pages;
        b.addEventListener('click', function(){ wordManage(tab, p[1]); });
        pager.appendChild(b);
      });
      box.appendChild(pager);
    })
    .catch(function(e){ log('✗ ' + e); });
}
document.getElementById('sendFree').addEventListener('click', function(){
  send(document.getElementById('free').value);
});
window.addEventListener('load', function(){
  send('{"type":"removeloading"}');
  var later = %4;
  if (later) send(later);
});
</script></body></html>
)html")
                             .arg(title.toHtmlEscaped(), note.toHtmlEscaped(), buttons, onLoad);
    return html.toUtf8();
}

} // namespace

namespace StandinPages {

// Gives the page for a path, or an empty array if no row has it. People, as id and name, are used
// only by a Picker page and news only by a NewsList page. The path has to come without its query,
// which the script reads from the address itself.
QByteArray page(const QString& path, const QList<QPair<QString, QString>>& people, const QStringList& news)
{
    QString wanted = path;
    // "/news/view/index//" becomes "/news/view/index"; the length check keeps "/" whole, as it is
    // a row of its own.
    while (wanted.size() > 1 && wanted.endsWith(QLatin1Char('/')))
        wanted.chop(1);
    for (const Route& route : routes()) {
        if (wanted != QLatin1String(route.path))
            continue;
        QString buttons;
        for (const Button& button : route.buttons) {
            // The JSON's double quotes would end the attribute early. Escaped, they are restored
            // by the browser, so the script finds the original text in dataset.command.
            buttons += QStringLiteral("<button data-command=\"%1\">%2</button>")
                           .arg(QString::fromUtf8(button.command).toHtmlEscaped(),
                               QString::fromUtf8(button.label).toHtmlEscaped());
        }
        // The form lands in the same div as the buttons, whose click handler skips anything
        // without a data-command. The form's own buttons carry none and are wired by id instead.
        if (route.form == Route::Picker)
            buttons += pickerHtml(people);
        else if (route.form == Route::NewsList)
            buttons += newsHtml(news);
        else if (route.form == Route::NickEditor)
            buttons += QStringLiteral("<p>昵称：<input id=\"nick\" maxlength=\"30\"><button id=\"nickSave\">修改昵称</button></p>");
        // Without a command this is the bare word null, not a quoted string, so the script's test
        // of later fails and only removeloading is sent.
        const QString onLoad
            = route.onLoad ? jsString(QString::fromUtf8(route.onLoad)) : QStringLiteral("null");
        return render(QString::fromUtf8(route.title), QString::fromUtf8(route.note), buttons, onLoad);
    }
    return QByteArray();
}

// Keeps the free command box and the script but has no buttons. The path is passed unescaped
// because render escapes the note it becomes part of; escaping it here too would show entities to
// the reader.
QByteArray missingPage(const QString& path)
{
    return render(QStringLiteral("页面不存在"), QStringLiteral("本地社区没有页面 %1。").arg(path), QString(),
        QStringLiteral("null"));
}

} // namespace StandinPages
