// Starts quorvel-lsp for the dialect's files and stops it with the editor.
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration('quorvel').get('serverPath', 'quorvel-lsp');
  const server = { command, args: ['--stdio'], transport: TransportKind.stdio };
  client = new LanguageClient('quorvel', 'Quorvel', { run: server, debug: server }, {
    documentSelector: [{ scheme: 'file', language: 'quorvel' }],
    // files changed outside the editor, projects included, are read again
    synchronize: { fileEvents: vscode.workspace.createFileSystemWatcher('**/*.{prl,PPP,pl,ntr}') },
  });
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
