'use strict';
const fs = require('node:fs');

// Resident memory (MB) of a process and everything it started, leaving out
// the processes whose command name `skip` accepts (and what they started);
// `byName` receives each command name's share.
function treeRssMB(rootPid, skip = () => false, byName = {}) {
  const children = new Map();
  const rss = new Map();
  const names = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      const ppid = Number(/^PPid:\s+(\d+)/m.exec(status)[1]);
      const kb = /^VmRSS:\s+(\d+)/m.exec(status);
      const name = /^Name:\s+(.*)$/m.exec(status)[1];
      names.set(Number(pid), name);
      rss.set(Number(pid), kb && !skip(name) ? Number(kb[1]) : 0);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(pid));
    } catch (e) {
      // the process ended meanwhile
    }
  }
  let total = 0;
  const walk = (pid) => {
    if (!rss.get(pid) && pid !== rootPid) return;
    total += rss.get(pid) || 0;
    byName[names.get(pid)] = (byName[names.get(pid)] || 0) + (rss.get(pid) || 0) / 1024;
    for (const c of children.get(pid) || []) walk(c);
  };
  walk(rootPid);
  return total / 1024;
}

module.exports = { treeRssMB };
