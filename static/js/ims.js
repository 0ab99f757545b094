// ims.js: placeholder until this page's script is written.
