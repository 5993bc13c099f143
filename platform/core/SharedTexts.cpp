#include "SharedTexts.h"

namespace {

// Longer texts are a line's own (its body, its id): looking them up would
// cost more than it saves.
constexpr int kLongestShared = 64;

thread_local SharedTexts* t_scope = nullptr;

} // namespace

SharedTexts::SharedTexts()
    : m_outer(t_scope)
{
    if (!m_outer)
        t_scope = this;
}

SharedTexts::~SharedTexts()
{
    if (!m_outer)
        t_scope = nullptr;
}

QString SharedTexts::share(const QString& text)
{
    if (!t_scope || text.isEmpty() || text.size() > kLongestShared)
        return text;
    const auto found = t_scope->m_texts.constFind(text);
    if (found != t_scope->m_texts.cend())
        return *found;
    t_scope->m_texts.insert(text);
    return text;
}
