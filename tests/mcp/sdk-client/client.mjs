// Connects to a Nolk Studio MCP endpoint with the SDK's own client, finding the url and the
// token in the discovery file, and writes what it saw as JSON for the test to check:
//   node client.mjs <discovery file> <report file> [bare | calls <calls file>]
// "bare" only connects and lists the tools (names and read-only hints under "tools", the
// definitions whole under "listedTools"); "calls" makes the calls listed in the file (a JSON
// array of {"name", "arguments"}) in order and reports each outcome under "results"; "golden"
// compares the whole listed tools with those of the file (a JSON array, keys in any order) and
// reports "goldenEqual", with the first differing entries under "goldenDifference"; otherwise
// it also calls the test host's tools.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { readFileSync, writeFileSync } from "node:fs";
import { isDeepStrictEqual } from "node:util";

const [discoveryPath, reportPath, mode, callsPath] = process.argv.slice(2);
const discovery = JSON.parse(readFileSync(discoveryPath, "utf8"));
const report = { exchanges: [] };

// Every HTTP exchange the transport makes: method, JSON-RPC method, asked version, status.
const recordingFetch = async (url, init = {}) => {
    const response = await fetch(url, init);
    let message = {};
    try {
        message = typeof init.body === "string" ? JSON.parse(init.body) : {};
    } catch {
        message = {};
    }
    report.exchanges.push({
        httpMethod: init.method ?? "GET",
        rpcMethod: message.method ?? null,
        askedProtocolVersion: message.params?.protocolVersion ?? null,
        status: response.status,
    });
    return response;
};

const transport = new StreamableHTTPClientTransport(new URL(discovery.url), {
    fetch: recordingFetch,
    requestInit: { headers: { Authorization: `Bearer ${discovery.token}` } },
});
const client = new Client({ name: "nolk-studio-test-client", version: "1.0.0" });

try {
    await client.connect(transport);
    // The SDK opens its optional event stream in the background; let that attempt finish.
    for (let i = 0; i < 100 && !report.exchanges.some((exchange) => exchange.httpMethod === "GET"); ++i)
        await new Promise((resolve) => setTimeout(resolve, 50));

    report.protocolVersion = transport.protocolVersion ?? null;
    report.serverVersion = client.getServerVersion() ?? null;
    report.instructions = client.getInstructions() ?? null;
    const listed = await client.listTools();
    report.tools = listed.tools.map((tool) => ({
        name: tool.name,
        readOnlyHint: tool.annotations?.readOnlyHint ?? null,
    }));
    // The definitions as the SDK hands them to an agent, for comparing whole.
    report.listedTools = listed.tools;

    if (mode === "golden") {
        const golden = JSON.parse(readFileSync(callsPath, "utf8"));
        report.goldenEqual = isDeepStrictEqual(listed.tools, golden);
        if (!report.goldenEqual) {
            const index = [...Array(Math.max(listed.tools.length, golden.length)).keys()].find(
                (i) => !isDeepStrictEqual(listed.tools[i], golden[i]));
            report.goldenDifference = { index, listed: listed.tools[index] ?? null, golden: golden[index] ?? null,
                                        listedCount: listed.tools.length, goldenCount: golden.length };
        }
    } else if (mode === "calls") {
        report.results = [];
        for (const { name, arguments: args } of JSON.parse(readFileSync(callsPath, "utf8"))) {
            try {
                const result = await client.callTool({ name, arguments: args });
                report.results.push({
                    name,
                    isError: result.isError ?? false,
                    structuredContent: result.structuredContent ?? null,
                    textParsed: JSON.parse(result.content[0].text),
                });
            } catch (error) {
                report.results.push({ name, thrown: true, code: error.code, message: error.message });
            }
        }
    } else if (mode !== "bare") {
        report.calls = {};
        for (const [name, args] of [["test_echo", { value: 5, words: ["a", "b"] }], ["test_missing_job", {}]]) {
            const result = await client.callTool({ name, arguments: args });
            report.calls[name] = {
                isError: result.isError ?? false,
                structuredContent: result.structuredContent ?? null,
                textParsed: JSON.parse(result.content[0].text),
            };
        }
        try {
            await client.callTool({ name: "nope", arguments: {} });
            report.unknownTool = { thrown: false };
        } catch (error) {
            report.unknownTool = { thrown: true, type: error.constructor.name, code: error.code, message: error.message };
        }
    }
    await client.close();
} catch (error) {
    report.failure = String(error?.stack ?? error);
}

writeFileSync(reportPath, JSON.stringify(report, null, 2));
process.exit(report.failure ? 1 : 0);
