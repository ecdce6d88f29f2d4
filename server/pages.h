// SPDX-License-Identifier: GPL-3.0-or-later
// The answers to plain HTTP requests: the static page files from the site
// folders, the room page, a new room's code and the making of a room, and
// the small pages that say why not.
#pragma once

#include <memory>
#include <string>

#include "server/server.h"

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using FileResponse = http::response<http::file_body>;
using HeadResponse = http::response<http::empty_body>;

// One of the three is set: a page file streamed from disk, the head of one,
// or a text.
struct Answer {
    std::shared_ptr<FileResponse> file;
    std::shared_ptr<HeadResponse> head;
    std::shared_ptr<Response> text;
};

Answer answerRequest(Listener &listener, const Request &request, const std::string &peer);
// A small page of its own that says why.
std::shared_ptr<Response> page(const Request &request, http::status status,
                               const std::string &title, const std::string &text);
// The request names one of the server's own host names: a loopback name,
// the address it listens on, or one it was given with --host.
bool hostAllowed(const Settings &settings, const Request &request);
// The Origin of a browser's request: the server's own page, or one the
// server was told to allow.
bool originAllowed(const Settings &settings, const Request &request);
// Paths: /r/CODE, /r/CODE/ws, /r/CODE/create: the code, and what follows.
bool roomPath(const std::string &target, std::string &code, std::string &rest);
