#pragma once

#include <QString>

class ChatStore;

// The demo history of a seeded sandbox, written through the store once it is loaded: a chat with
// the buyer holding every custom kind the client draws, a studio group with two join requests
// waiting, and the first order group with 2,000 messages to page through.
namespace ChatDemo {

inline constexpr int orderGroupHistory = 2000;

void seedHistory(ChatStore &store, const QString &seller, const QString &buyer);

} // namespace ChatDemo
