// SPDX-License-Identifier: GPL-3.0-or-later
// The listener and the HTTP sessions. Each accepted connection holds a
// slot of the limits (overall and by address) for as long as it is open,
// reads one request at a time with limits on its header and body and a
// deadline, and writes each answer with a deadline; a plain request is
// answered by pages.h, an upgrade to /r/CODE/ws from an allowed page goes
// to seats.h, any other upgrade is refused. Accept errors (out of
// descriptors) back off instead of spinning.
#include "server/listener.h"

#include <optional>

#include "server/limits.h"
#include "server/pages.h"
#include "server/seats.h"

namespace
{

constexpr auto requestTime = std::chrono::seconds(30);
constexpr auto acceptBackoff = std::chrono::milliseconds(100);

struct HttpSession {
    HttpSession(Server &owner, tcp::socket &&socket, ConnectionSlotPtr held, std::string from)
        : server(owner), stream(std::move(socket)), slot(std::move(held)), peer(std::move(from))
    {
    }
    Server &server;
    beast::tcp_stream stream;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    ConnectionSlotPtr slot;
    std::string peer;
};
using HttpSessionPtr = std::shared_ptr<HttpSession>;

void readRequest(const HttpSessionPtr &session);

void endSession(const HttpSessionPtr &session)
{
    ErrorCode ignored;
    session->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

// Writes the answer, then reads the next request or ends the session.
template <class Message>
void writeAnswer(const HttpSessionPtr &session, std::shared_ptr<Message> answer)
{
    session->stream.expires_after(requestTime);
    http::async_write(session->stream, *answer, [session, answer](ErrorCode error, size_t) {
        if (error) return;
        if (!answer->keep_alive()) return endSession(session);
        readRequest(session);
    });
}

// The client's address: the peer's, or behind a proxy the last one the
// proxy added to X-Forwarded-For.
std::string clientAddress(const Settings &settings, const Request &request, const std::string &peer)
{
    if (!fromProxy(settings, peer)) return peer;
    auto field = request.find("X-Forwarded-For");
    if (field == request.end()) return peer;
    std::string list(field->value());
    size_t comma = list.rfind(',');
    std::string last = comma == std::string::npos ? list : list.substr(comma + 1);
    ErrorCode error;
    auto address =
        asio::ip::make_address(beast::string_view(last).substr(last.find_first_not_of(' ')), error);
    return error ? peer : address.to_string();
}

void handleRequest(const HttpSessionPtr &session)
{
    Request request = session->parser->release();
    Server &server = session->server;
    const std::string peer = clientAddress(server.settings, request, session->peer);
    std::string target(request.target());
    std::string code, rest;
    if (websocket::is_upgrade(request)) {
        if (!hostAllowed(server.settings, request) || !roomPath(target, code, rest) ||
            rest != "/ws" || !originAllowed(server.settings, request)) {
            logRefusal(server, "WebSocket from another page or host (403)", 0, peer);
            auto response =
                page(request, http::status::forbidden, "Refused", "Not from this page.");
            response->keep_alive(false);
            return writeAnswer(session, response);
        }
        session->stream.expires_never();
        return startWebSocket(server, session->stream.release_socket(), request, code,
                              std::move(session->slot), peer);
    }
    Answer answer = answerRequest(server, request, peer);
    if (answer.file) return writeAnswer(session, answer.file);
    if (answer.head) return writeAnswer(session, answer.head);
    writeAnswer(session, answer.text);
}

// A request the parser refused: its header or body too large, or not HTTP.
void refuseRequest(const HttpSessionPtr &session, ErrorCode error)
{
    Request request;
    request.version(11);
    std::shared_ptr<Response> response;
    if (error == http::error::header_limit)
        response = page(request, http::status::request_header_fields_too_large, "Refused",
                        "The request's header is too large.");
    else if (error == http::error::body_limit)
        response = page(request, http::status::payload_too_large, "Refused",
                        "The request's body is too large.");
    else
        response = page(request, http::status::bad_request, "Refused", "Not a request.");
    logRefusal(session->server, "request refused (" + std::to_string(response->result_int()) + ")",
               0, session->peer);
    response->keep_alive(false);
    writeAnswer(session, response);
}

void readRequest(const HttpSessionPtr &session)
{
    if (session->server.stopping) return endSession(session);
    session->parser.emplace();
    session->parser->header_limit(8192);
    session->parser->body_limit(1024);
    session->stream.expires_after(requestTime);
    http::async_read(
        session->stream, session->buffer, *session->parser, [session](ErrorCode error, size_t) {
            if (error == http::error::end_of_stream || error == asio::error::operation_aborted ||
                error == beast::error::timeout || error == asio::error::eof ||
                error == asio::error::connection_reset)
                return;
            if (error) return refuseRequest(session, error);
            handleRequest(session);
        });
}

} // namespace

void acceptNext(Server &server, tcp::acceptor &acceptor)
{
    acceptor.async_accept([&server, &acceptor](ErrorCode error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (error) {
            // Out of descriptors, most likely: wait a little for some to be
            // freed rather than try again at once.
            logRefusal(server, "cannot accept: " + error.message(), 0, "");
            auto timer = std::make_shared<asio::steady_timer>(server.io, acceptBackoff);
            timer->async_wait([&server, &acceptor, timer](ErrorCode) {
                if (acceptor.is_open()) acceptNext(server, acceptor);
            });
            return;
        }
        ErrorCode ignored;
        std::string peer = socket.remote_endpoint(ignored).address().to_string();
        ConnectionSlotPtr slot = takeConnectionSlot(server, peer);
        if (!slot) {
            logRefusal(server, "too many connections", 0, peer);
            socket.close(ignored);
        } else {
            auto session =
                std::make_shared<HttpSession>(server, std::move(socket), std::move(slot), peer);
            readRequest(session);
        }
        acceptNext(server, acceptor);
    });
}
